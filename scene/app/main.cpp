// The quorvex program: start-up, then the frame loop until the window closes.
#include "programa.hpp"

int main(int /*argc*/, char** argv) { return quorvex::scene::programa::iniciar(argv[0]); }
