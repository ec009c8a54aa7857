// Small text rules of the settings windows: the file name of a path and the cutting of long names.
// The stored values' texts (ui_config::json_text) and the number readings (quorvex/common/texto.hpp)
// are shared with the rest of the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quorvex/common/texto.hpp"
#include "quorvex/ui_config/claves.hpp"

namespace quorvex::interface_windows {

using ui_config::json_text;

// The part of a path after its last folder separator ("/" or "\").
std::string nombre_base(std::string_view path);

// The first `max_chars` characters followed by "..." when the name is longer; else the name.
// Characters are counted as Unicode code points of the UTF-8 text.
std::string cortar(std::string_view name, std::size_t max_chars);

}  // namespace quorvex::interface_windows
