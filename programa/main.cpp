// The quorvex program: start-up, then the frame loop until the window closes, with the program's
// interface manager (crear_interfaz_del_programa) made through the entry module's seam.
// QUORVEX_LOG_LEVEL=debug in the environment writes debug records to the log file too (the time
// of each start-up stage among them).
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "interfaz_del_programa.hpp"
#include "programa.hpp"
#include "quorvex/common/console.hpp"

int main(int /*argc*/, char** argv) {
    using namespace quorvex;
    programa::Opciones opciones;
    opciones.crear_interfaz = programa::crear_interfaz_del_programa;
    opciones.argv0 = argv[0];
    if (const char* nivel = std::getenv("QUORVEX_LOG_LEVEL");
        nivel != nullptr && std::string_view(nivel) == "debug")
        opciones.nivel_registro = LogLevel::debug;
    const int estado = programa::Programa(std::move(opciones)).iniciar();
    // Everything of the program's own has ended by now: the threads stopped, the files written and
    // closed. The libraries' exit handlers are not waited for: Mesa's joins its shader cache
    // writer, a thread of the lowest priority that a busy machine may not run for seconds.
    std::fflush(nullptr);
    std::_Exit(estado);
}
