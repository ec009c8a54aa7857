// Text rules every module shares: blanks trimmed from both ends, and whole and decimal numbers read
// from what an operator typed or a file holds. Plain functions; no state.
#pragma once

#include <optional>
#include <string_view>

namespace quorvex {

// `text` without the blanks (space, tab, line breaks, form feed, vertical tab) at either end.
std::string_view sin_blancos(std::string_view text);

// A whole number written in decimal, blanks around it and a sign allowed ("1280", " 720 ", "-5",
// "+3"); nothing for anything else, or for a number an int does not hold.
std::optional<int> leer_entero(std::string_view text);
// Whether `text` is a whole number in that form, however large ("99999999999").
bool es_entero(std::string_view text);

// A decimal number, blanks around it, a sign and an exponent allowed ("50", " +60 ", "1e2");
// `fallback` when the text does not read as one finite number.
double leer_numero(std::string_view text, double fallback);

}  // namespace quorvex
