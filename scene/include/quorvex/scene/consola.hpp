// The program's console: its own messages (Spanish, UTF-8, one line each) go to standard output.
// Tests point it at a stream of their own to read what the scene printed.
#pragma once

#include <ostream>

namespace quorvex::scene {

// Where the scene's console lines go (standard output unless redirected).
std::ostream& consola();
// nullptr: back to standard output.
void set_consola(std::ostream* out);

}  // namespace quorvex::scene
