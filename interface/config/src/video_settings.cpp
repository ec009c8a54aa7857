// The `video_settings` record: the readings of its texts and its values key by key.
#include "quorvex/ui_config/video_settings.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "quorvex/common/texto.hpp"

namespace quorvex::ui_config {

namespace {

// The two parts of `text` on either side of its first "x"; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> partes_x(std::string_view text) {
    // Only the first lowercase 'x' splits: "1920x1080x2" gives "1920" and "1080x2", which the
    // integer checks then judge; "1920X1080" gives nothing.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, x), text.substr(x + 1)};
}

}  // namespace

bool da_dos_enteros(std::string_view text) {
    const auto partes = partes_x(text);
    // Checks only the form; "0x-5" passes here and is rejected later by tamano_pedido.
    return partes && es_entero(partes->first) && es_entero(partes->second);
}

std::optional<WindowSize> parse_resolucion(std::string_view text) {
    const auto partes = partes_x(text);
    if (!partes) return std::nullopt;
    const std::optional<int> width = leer_entero(partes->first);
    const std::optional<int> height = leer_entero(partes->second);
    // Either side failing to read gives nothing.
    if (!width || !height) return std::nullopt;
    return WindowSize{*width, *height};
}

std::optional<WindowSize> tamano_pedido(std::string_view resolucion) {
    const std::optional<WindowSize> s = parse_resolucion(resolucion);
    // Zero or negative sides are rejected: "0x720" gives nothing.
    if (!s || s->width < 1 || s->height < 1) return std::nullopt;
    return s;
}

std::string aviso_resolucion(std::string_view resolucion, WindowSize usado) {
    // A size that reads as valid was refused for not fitting the screen; anything else was
    // unreadable. Both messages end with the size actually used.
    const char* motivo = tamano_pedido(resolucion) ? "no cabe en la pantalla" : "no válida";
    return "Resolución \"" + std::string(resolucion) + "\" " + motivo + ": ventana de " +
           std::to_string(usado.width) + "x" + std::to_string(usado.height);
}

// A non-text value gives the default size.
int shadow_map_size(const Json& res_sombras) {
    if (!res_sombras.is_string()) return DEFAULT_SHADOW_MAP_SIZE;
    const std::string& label = res_sombras.get_ref<const std::string&>();
    // Each "(" is tried in turn; the first group holding only digits wins, so "(x) (1024)" skips
    // the first and gives 1024, and "()" is skipped.
    for (std::size_t open = label.find('('); open != std::string::npos; open = label.find('(', open + 1)) {
        const std::size_t close = label.find(')', open);
        // An opening parenthesis with no closing one ends the scan with the default.
        if (close == std::string::npos) break;
        const std::string_view inside(label.data() + open + 1, close - open - 1);
        if (inside.empty() || inside.find_first_not_of("0123456789") != std::string_view::npos) continue;
        int size = 0;
        const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), size);
        if (ec == std::errc{} && end == inside.data() + inside.size()) return size;
        // Digits that overflow int end the scan with the default; later groups are not tried.
        return DEFAULT_SHADOW_MAP_SIZE;  // too large a number
    }
    return DEFAULT_SHADOW_MAP_SIZE;
}

// ---- VideoSettings --------------------------------------------------------------------------------

namespace {

std::optional<std::string> texto_guardado(const Json& record, const char* clave) {
    const Json* v = valor_de(record, clave, Forma::texto);
    return v != nullptr ? std::optional(v->get<std::string>()) : std::nullopt;
}

}  // namespace

VideoSettings::VideoSettings(Json record)
    : record_(record.is_object() ? std::move(record) : Json::object()) {}

bool VideoSettings::fullscreen() const { return booleano_de(record_, VS_FULLSCREEN, DEFAULT_FULLSCREEN); }

std::optional<std::string> VideoSettings::resolucion() const {
    return texto_guardado(record_, VS_RESOLUCION);
}

bool VideoSettings::sombras() const { return booleano_de(record_, VS_SOMBRAS, DEFAULT_SOMBRAS); }

int VideoSettings::tamano_sombras() const {
    // A missing key parses DEFAULT_RES_SOMBRAS; a present non-text value gives the default size
    // through shadow_map_size.
    const auto it = record_.find(VS_RES_SOMBRAS);
    return shadow_map_size(it != record_.end() ? *it : Json(DEFAULT_RES_SOMBRAS));
}

std::optional<bool> VideoSettings::limite_fps() const {
    // Anything but a boolean reads as unset.
    const Json* v = valor_de(record_, VS_LIMITE_FPS, Forma::booleano);
    return v != nullptr ? std::optional(v->get<bool>()) : std::nullopt;
}

std::optional<double> VideoSettings::niebla() const {
    const Json* v = valor_de(record_, VS_NIEBLA, Forma::numero);
    if (v == nullptr) return std::nullopt;
    // A stored number outside NIEBLA_MIN..NIEBLA_MAX is clamped, not rejected.
    return std::clamp(v->get<double>(), NIEBLA_MIN, NIEBLA_MAX);
}

std::string VideoSettings::resolucion_mostrada() const {
    // Shows a stored value of any type, so a number 1080 shows as "1080" though resolucion() reads
    // it as unset.
    return mostrado_de(record_, VS_RESOLUCION, DEFAULT_RESOLUCION);
}

std::string VideoSettings::res_sombras_mostrada() const {
    return mostrado_de(record_, VS_RES_SOMBRAS, DEFAULT_RES_SOMBRAS);
}

std::string VideoSettings::antialiasing_mostrado() const {
    return mostrado_de(record_, VS_ANTIALIASING, DEFAULT_ANTIALIASING);
}

// An unset or non-boolean value shows DEFAULT_LIMITE_FPS.
bool VideoSettings::limite_fps_mostrado() const { return limite_fps().value_or(DEFAULT_LIMITE_FPS); }

double VideoSettings::niebla_mostrada() const { return niebla().value_or(DEFAULT_NIEBLA); }

}  // namespace quorvex::ui_config
