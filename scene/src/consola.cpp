// The scene's console stream: standard output unless a test points it elsewhere.
#include "quorvex/scene/consola.hpp"

#include <iostream>

namespace quorvex::scene {

namespace {
std::ostream* g_consola = nullptr;
}

std::ostream& consola() { return g_consola != nullptr ? *g_consola : std::cout; }

void set_consola(std::ostream* out) { g_consola = out; }

}  // namespace quorvex::scene
