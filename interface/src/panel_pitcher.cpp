// The pitcher profile card: reading the `pitcher_profile` record.
#include "panel_pitcher.hpp"

#include "constructores.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace quorvex::interface::panel_pitcher {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view BLANCOS = " \t\r\n\f\v";

std::string_view recortar(std::string_view s) {
    const auto first = s.find_first_not_of(BLANCOS);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(BLANCOS) - first + 1);
}

// A text field: a text as it is, a number as its JSON text, anything else empty.
std::string texto(const Json& registro, const char* clave) {
    const auto it = registro.find(clave);
    if (it == registro.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A percentage: a finite number, or a text that holds one; anything else is PCT_DEFECTO.
double pct_de(const Json& fila) {
    const auto it = fila.find("pct");
    if (it == fila.end()) return PCT_DEFECTO;
    double v = PCT_DEFECTO;
    if (it->is_number()) {
        v = it->get<double>();
    } else if (it->is_string()) {
        const std::string_view s = recortar(it->get_ref<const std::string&>());
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc{} || end != s.data() + s.size()) v = PCT_DEFECTO;
    }
    return std::isfinite(v) ? v : PCT_DEFECTO;
}

// COLOR_STAT_DEFECTO.
constexpr Color CIAN = engine::color::rgba255(0, 255, 255);

int digito_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Json perfil_incorporado() {
    Json stats = Json::array();
    for (const auto& [label, val, pct, color] :
         {std::tuple{"ERA", "2.15", 85, "00FFFF"}, std::tuple{"SO", "34", 60, "FF007F"},
          std::tuple{"BB", "8", 25, "FF9500"}, std::tuple{"STA", "85%", 85, "00FF00"}})
        stats.push_back({{"label", label}, {"val", val}, {"pct", pct}, {"color", color}});
    return {{"name", "DARIO QUELLEN"},
            {"team", "ZORZALES"},
            {"photo", "assets/pitcher_placeholder.png"},
            {"stats", std::move(stats)}};
}

PerfilPitcher leer_perfil(const Json& registro) {
    PerfilPitcher perfil;
    if (!registro.is_object()) return perfil;
    perfil.name = recortar(texto(registro, "name"));
    perfil.team = recortar(texto(registro, "team"));
    perfil.photo = recortar(texto(registro, "photo"));
    const auto stats = registro.find("stats");
    if (stats == registro.end() || !stats->is_array()) return perfil;
    for (const Json& fila : *stats) {
        if (!fila.is_object()) continue;
        std::string label{recortar(texto(fila, "label"))};
        if (label.empty()) continue;
        perfil.stats.push_back(
            {std::move(label), texto(fila, "val"), pct_de(fila), color_stat(texto(fila, "color"))});
    }
    return perfil;
}

Color color_stat(std::string_view texto) {
    std::string_view s = recortar(texto);
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() < 6) s = COLOR_STAT_DEFECTO;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = digito_hex(s[2 * i]), lo = digito_hex(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return CIAN;
        rgb[i] = hi * 16 + lo;
    }
    return engine::color::rgba255(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                  static_cast<float>(rgb[2]));
}

float largo_relleno(double pct) {
    return static_cast<float>(TRACK_LENGTH * std::clamp(pct, 0.0, PCT_MAX_DIBUJO) / 100.0);
}

}  // namespace quorvex::interface::panel_pitcher

// The builder: nothing yet.
namespace quorvex::interface {

void _crear_panel_pitcher(InterfazManager&, Color, Color, Color) {}

}  // namespace quorvex::interface
