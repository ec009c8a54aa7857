// The program's version: the project's own (the top CMakeLists.txt), which the updater compares
// with an offered release and the title bar shows.
#pragma once

#include <string_view>

namespace quorvex {

inline constexpr std::string_view VERSION_PROGRAMA = QUORVEX_VERSION;

}  // namespace quorvex
