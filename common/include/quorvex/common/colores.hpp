// Colour rules every module shares: six hexadecimal digits as three channels, and the readable-text
// rule (which of white and black text reads on a background). Plain functions; no state.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorvex {

// Red, green and blue, each 0 to 255.
using Rgb255 = std::array<int, 3>;

// Exactly six hexadecimal digits ("0A84FF", either case) as their three channels; else nothing.
std::optional<Rgb255> rgb_de_hex(std::string_view seis_digitos);

// The readable-text rule: a background whose weighted brightness 0.299 R + 0.587 G + 0.114 B (each
// 0 to 255) is 140 or more is light, and takes black text; a darker one takes white text.
inline constexpr double UMBRAL_FONDO_CLARO = 140.0;
constexpr bool fondo_claro(double r, double g, double b) {
    return 0.299 * r + 0.587 * g + 0.114 * b >= UMBRAL_FONDO_CLARO;
}

}  // namespace quorvex
