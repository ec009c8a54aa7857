// The shared text and colour rules (texto.hpp, colores.hpp).
#include <charconv>
#include <cmath>
#include <string_view>

#include "quorvex/common/colores.hpp"
#include "quorvex/common/texto.hpp"

namespace quorvex {

namespace {

constexpr std::string_view BLANCOS = " \t\n\r\f\v";

// Drops one leading "+"; false when what is left cannot start a number.
bool sin_mas(std::string_view& text) {
    // Empty text fails; text without a plus passes. After a plus, "+" alone or "+-5" fails, so a
    // doubled sign is never read.
    if (text.empty() || text.front() != '+') return !text.empty();
    text.remove_prefix(1);
    return !text.empty() && text.front() != '-';
}

int digito_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view sin_blancos(std::string_view text) {
    const std::size_t first = text.find_first_not_of(BLANCOS);
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot return npos here, since the search from the front found a non-blank.
    return text.substr(first, text.find_last_not_of(BLANCOS) - first + 1);
}

namespace {
// `text` read as one whole number (leer_entero's form) into `value`: `entero` whether it is one,
// whatever its size; `cabe` whether an int holds it.
struct LecturaEntera {
    bool entero = false;
    bool cabe = false;
};
LecturaEntera leer_como_entero(std::string_view text, int& value) {
    text = sin_blancos(text);
    if (!sin_mas(text)) return {};
    // from_chars takes a leading '-' but not '+', which is why sin_mas runs first.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters ("12abc"). An out-of-range result still uses up
    // every digit, so "99999999999" is entero but not cabe.
    const bool entero =
        end == text.data() + text.size() && (ec == std::errc{} || ec == std::errc::result_out_of_range);
    return {entero, entero && ec == std::errc{}};
}
}  // namespace

std::optional<int> leer_entero(std::string_view text) {
    int value = 0;
    if (!leer_como_entero(text, value).cabe) return std::nullopt;
    return value;
}

bool es_entero(std::string_view text) {
    int ignored = 0;
    return leer_como_entero(text, ignored).entero;
}

double leer_numero(std::string_view text, double fallback) {
    text = sin_blancos(text);
    if (!sin_mas(text)) return fallback;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "inf" and "nan", which isfinite refuses here; "1e999" overflows and comes
    // back as result_out_of_range.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return fallback;
    return value;
}

std::optional<Rgb255> rgb_de_hex(std::string_view seis_digitos) {
    if (seis_digitos.size() != 6) return std::nullopt;
    Rgb255 rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = digito_hex(seis_digitos[2 * i]);
        const int lo = digito_hex(seis_digitos[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Each pair is high digit times 16 plus low digit: "0A84FF" gives 0*16+10=10, 8*16+4=132
        // and 15*16+15=255.
        rgb[i] = hi * 16 + lo;
    }
    return rgb;
}

}  // namespace quorvex
