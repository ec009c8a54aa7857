// ui_config.json: reading once, the typed reads of its keys, and the one write path.
//
// Sections: forms and typed reads - the file's text - ConfigUi - the entry module's early read.
#include "quorvex/ui_config/ui_config.hpp"

#include "quorvex/ui_config/custom_themes.hpp"
#include "quorvex/ui_config/pitcher_profile.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui_config {

namespace fs = std::filesystem;

namespace {

// Four spaces per nesting level in the written file.
constexpr int JSON_INDENT = 4;
constexpr const char* DEFAULT_THEME = "Dark Glass";
constexpr const char* THEME = "theme";
constexpr const char* TEMA_CAMPO = "tema_campo";
constexpr const char* POSITIONS = "positions";
constexpr const char* SCALES = "scales";
constexpr const char* PINNED = "pinned";
constexpr const char* HORA_SOL = "hora_sol";

// The form of a key of CLAVES_UI (std::logic_error for a key not listed).
Forma forma_de(std::string_view clave) {
    // A linear search over CLAVES_UI; an unlisted key is a programming error, not bad file
    // content, hence logic_error.
    for (const ClaveUi& c : CLAVES_UI)
        if (c.nombre == clave) return c.forma;
    throw std::logic_error("clave desconocida de ui_config.json: " + std::string(clave));
}

// The value under a key of CLAVES_UI when it has that key's form, else nullptr.
const Json* valor(const Json& tabla, std::string_view clave) {
    // A value present with a different form than CLAVES_UI gives reads as absent.
    return valor_de(tabla, clave, forma_de(clave));
}

// A number rounded to three decimals, as the file stores places and scales.
double redondear3(double v) { return std::round(v * 1000.0) / 1000.0; }

}  // namespace

// ---- forms and typed reads ----------------------------------------------------------------------

bool tiene_forma(const Json& v, Forma forma) {
    switch (forma) {
        case Forma::texto:
            return v.is_string();
        case Forma::numero:
            return v.is_number();
        case Forma::booleano:
            return v.is_boolean();
        case Forma::tabla:
            return v.is_object();
        case Forma::lista:
            return v.is_array();
    }
    // Reached only for a Forma value outside the listed enumerators.
    return false;
}

const Json* valor_de(const Json& tabla, std::string_view clave, Forma forma) {
    // A non-object table, a missing key and a value of the wrong form all give nullptr.
    if (!tabla.is_object()) return nullptr;
    const auto it = tabla.find(clave);
    if (it == tabla.end() || !tiene_forma(*it, forma)) return nullptr;
    return &*it;
}

std::string texto_de(const Json& tabla, std::string_view clave, std::string_view defecto) {
    const Json* v = valor_de(tabla, clave, Forma::texto);
    return v != nullptr ? v->get<std::string>() : std::string(defecto);
}

bool booleano_de(const Json& tabla, std::string_view clave, bool defecto) {
    const Json* v = valor_de(tabla, clave, Forma::booleano);
    return v != nullptr ? v->get<bool>() : defecto;
}

// Only text values are kept, sorted by key; numbers, booleans and nested values are dropped.
std::map<std::string, std::string> textos_de(const Json& tabla) {
    std::map<std::string, std::string> textos;
    if (tabla.is_object())
        for (const auto& [clave, valor] : tabla.items())
            if (valor.is_string()) textos.emplace(clave, valor.get<std::string>());
    return textos;
}

// Text comes out without quotes, null as empty, anything else as compact JSON: true gives "true",
// [1,2] gives "[1,2]".
std::string json_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// A missing key gives the default, but a key holding null gives empty text, not the default.
std::string mostrado_de(const Json& tabla, std::string_view clave, std::string_view defecto) {
    if (!tabla.is_object()) return std::string(defecto);
    const auto it = tabla.find(std::string(clave));
    return it != tabla.end() ? json_text(*it) : std::string(defecto);
}

// ---- the file's text ----------------------------------------------------------------------------

Json default_ui_config() {
    // The default has no pinned table and no field theme; anadir_tablas_de_paneles and the setters
    // add keys later.
    Json config = Json::object();
    config[THEME] = DEFAULT_THEME;
    config[POSITIONS] = Json::object();
    config[SCALES] = Json::object();
    return config;
}

std::string texto_ui_config(const Json& config) {
    // Invalid UTF-8 in a text is written as the replacement character instead of failing the write.
    return config.dump(JSON_INDENT, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

// ---- ConfigUi -----------------------------------------------------------------------------------

ConfigUi::ConfigUi(fs::path archivo, ConsoleSink consola, LogSink registro)
    : archivo_(std::move(archivo), std::move(consola), std::move(registro)),
      tabla_(archivo_.read().value_or(default_ui_config())) {}

// Creates the key when missing and replaces any non-object value there with an empty table in
// memory, dropping what was stored; the file changes only at the next guardar.
Json& ConfigUi::tabla_de(std::string_view clave) {
    if (forma_de(clave) != Forma::tabla) throw std::logic_error("no es una tabla: " + std::string(clave));
    Json& v = tabla_[std::string(clave)];
    if (!v.is_object()) v = Json::object();
    return v;
}

// The whole table is written on every save, returning what the settings file's write reports.
bool ConfigUi::guardar() { return archivo_.write(texto_ui_config(tabla_)); }

std::string ConfigUi::tema(std::string_view defecto) const { return texto_de(tabla_, THEME, defecto); }

bool ConfigUi::set_tema(std::string_view nombre) {
    // Each setter changes the table before writing, so a failed write (false) still leaves the new
    // value in memory.
    tabla_[THEME] = std::string(nombre);
    return guardar();
}

std::optional<std::string> ConfigUi::tema_campo() const {
    const Json* tema = valor(tabla_, TEMA_CAMPO);
    return tema != nullptr ? std::optional(tema->get<std::string>()) : std::nullopt;
}

bool ConfigUi::set_tema_campo(std::string_view nombre) {
    tabla_[TEMA_CAMPO] = std::string(nombre);
    return guardar();
}

void ConfigUi::anadir_tablas_de_paneles() {
    // Makes sure the three panel tables exist as objects without writing the file.
    for (const char* clave : {POSITIONS, SCALES, PINNED}) tabla_de(clave);
}

std::optional<Lugar> ConfigUi::lugar(std::string_view clave) const {
    const Json* tabla = valor(tabla_, POSITIONS);
    if (tabla == nullptr) return std::nullopt;
    const Json* lugar = valor_de(*tabla, clave, Forma::lista);
    // Only a list of exactly two numbers counts: [1,2,3], [1] or ["a",1] give nothing.
    if (lugar == nullptr || lugar->size() != 2 || !(*lugar)[0].is_number() || !(*lugar)[1].is_number())
        return std::nullopt;
    const auto eje = [&](std::size_t i) {
        // Each axis is clamped to plus or minus LUGAR_LEJANO on reading; writing only rounds, so a
        // far value is stored as given.
        return std::clamp((*lugar)[i].get<double>(), -LUGAR_LEJANO, LUGAR_LEJANO);
    };
    return Lugar{eje(0), eje(1)};
}

bool ConfigUi::set_lugar(std::string_view clave, Lugar lugar) {
    tabla_de(POSITIONS)[std::string(clave)] = Json::array({redondear3(lugar[0]), redondear3(lugar[1])});
    return guardar();
}

std::optional<double> ConfigUi::escala(std::string_view clave) const {
    const Json* tabla = valor(tabla_, SCALES);
    // Scales are neither clamped nor rounded on reading.
    const Json* v = tabla != nullptr ? valor_de(*tabla, clave, Forma::numero) : nullptr;
    return v != nullptr ? std::optional(v->get<double>()) : std::nullopt;
}

bool ConfigUi::set_escala(std::string_view clave, double escala) {
    tabla_de(SCALES)[std::string(clave)] = redondear3(escala);
    return guardar();
}

bool ConfigUi::fijado(std::string_view clave) const {
    const Json* tabla = valor(tabla_, PINNED);
    // A missing pinned table or a non-boolean entry both read as not pinned.
    return tabla != nullptr && booleano_de(*tabla, clave, false);
}

bool ConfigUi::set_fijado(std::string_view clave, bool fijado) {
    tabla_de(PINNED)[std::string(clave)] = fijado;
    return guardar();
}

VideoSettings ConfigUi::video() const {
    const Json* record = valor(tabla_, VIDEO_SETTINGS_KEY);
    // A missing or non-table record gives an empty one, so every video reading takes its default.
    return VideoSettings(record != nullptr ? *record : Json::object());
}

bool ConfigUi::set_video(const VideoElegido& v) {
    // The seven fields are written into the existing record, keeping any other keys in it.
    Json& record = tabla_de(VIDEO_SETTINGS_KEY);
    record[VS_FULLSCREEN] = v.fullscreen;
    record[VS_RESOLUCION] = v.resolucion;
    record[VS_SOMBRAS] = v.sombras;
    record[VS_ANTIALIASING] = v.antialiasing;
    record[VS_LIMITE_FPS] = v.limite_fps;
    record[VS_NIEBLA] = v.niebla;
    record[VS_RES_SOMBRAS] = v.res_sombras;
    return guardar();
}

std::optional<Json> ConfigUi::colores_ui_personalizados() const {
    const Json* colores = valor(tabla_, CUSTOM_UI_THEME_KEY);
    return colores != nullptr ? std::optional(*colores) : std::nullopt;
}

bool ConfigUi::set_colores_ui_personalizados(const Json& colores) {
    tabla_[CUSTOM_UI_THEME_KEY] = colores;
    return guardar();
}

std::string ConfigUi::diseno_personalizado() const {
    return texto_de(tabla_, CUSTOM_UI_LAYOUT_KEY, LAYOUT_HORIZONTAL);
}

bool ConfigUi::set_diseno_personalizado(std::string_view diseno) {
    tabla_[CUSTOM_UI_LAYOUT_KEY] = std::string(diseno);
    return guardar();
}

// Colours and layout are stored together and written once.
bool ConfigUi::set_tema_ui_personalizado(const Json& colores, std::string_view diseno) {
    tabla_[CUSTOM_UI_THEME_KEY] = colores;
    tabla_[CUSTOM_UI_LAYOUT_KEY] = std::string(diseno);
    return guardar();
}

std::optional<Json> ConfigUi::colores_campo_personalizados() const {
    const Json* colores = valor(tabla_, CUSTOM_FIELD_THEME_KEY);
    return colores != nullptr ? std::optional(*colores) : std::nullopt;
}

bool ConfigUi::set_colores_campo_personalizados(const Json& colores) {
    tabla_[CUSTOM_FIELD_THEME_KEY] = colores;
    return guardar();
}

std::vector<LogoBarda> ConfigUi::logos_de_barda() const {
    const Json* lista = valor(tabla_, LOGOS_BARDA_KEY);
    // Without a list, one logo comes from the single-logo key with no slot.
    if (lista == nullptr) return {{texto_de(tabla_, LOGO_BARDA_KEY, LOGO_BARDA_DEFAULT), std::nullopt}};
    std::vector<LogoBarda> logos;
    // At most FENCE_SLOT_COUNT entries are read; a non-text entry is skipped but keeps its slot,
    // so ["a", 5, "c"] gives "a" at 0 and "c" at 2.
    for (int slot = 0; slot < FENCE_SLOT_COUNT && slot < static_cast<int>(lista->size()); ++slot) {
        const Json& ruta = (*lista)[static_cast<std::size_t>(slot)];
        if (ruta.is_string()) logos.push_back({ruta.get<std::string>(), slot});
    }
    return logos;
}

Json ConfigUi::lista_de_logos() const {
    const std::string uno = texto_de(tabla_, LOGO_BARDA_KEY, LOGO_BARDA_DEFAULT);
    const Json* guardada = valor(tabla_, LOGOS_BARDA_KEY);
    Json lista = Json::array();
    // Each of the FENCE_SLOT_COUNT slots gets its stored text or else the single logo; a stored
    // ["a"] gives "a" followed by the single logo in every other slot.
    for (std::size_t i = 0; i < static_cast<std::size_t>(FENCE_SLOT_COUNT); ++i) {
        const bool propio = guardada != nullptr && i < guardada->size() && (*guardada)[i].is_string();
        lista.push_back(propio ? (*guardada)[i] : Json(uno));
    }
    if (guardada != nullptr)
        for (std::size_t i = FENCE_SLOT_COUNT; i < guardada->size(); ++i) lista.push_back((*guardada)[i]);
    return lista;
}

bool ConfigUi::set_logos_barda(const Json& lista) {
    // Stored as given, without checking its form or length.
    tabla_[LOGOS_BARDA_KEY] = lista;
    return guardar();
}

std::optional<double> ConfigUi::hora_sol() const {
    const Json* hora = valor(tabla_, HORA_SOL);
    // The hour is not clamped.
    return hora != nullptr ? std::optional(hora->get<double>()) : std::nullopt;
}

bool ConfigUi::set_hora_sol(double hora) {
    tabla_[HORA_SOL] = hora;
    return guardar();
}

std::optional<PitcherProfile> ConfigUi::perfil_pitcher() const {
    const Json* perfil = valor(tabla_, PITCHER_PROFILE_KEY);
    // A stored profile of the wrong form reads as no profile.
    return perfil != nullptr ? std::optional(PitcherProfile(*perfil)) : std::nullopt;
}

bool ConfigUi::set_perfil_pitcher(const PitcherProfile& perfil) {
    tabla_[PITCHER_PROFILE_KEY] = perfil.record();
    return guardar();
}

// ---- the entry module's early read ----------------------------------------------------------------

std::string leer_antialiasing(const fs::path& archivo) {
    // Read as every settings file is: only a regular file of bounded size (a FIFO or a device in
    // its place would block the start).
    std::error_code ec;
    // The error_code overload makes a failed existence check count as a missing file instead of
    // throwing.
    if (!fs::exists(archivo, ec)) throw std::runtime_error("no existe " + archivo.string());
    std::string motivo;
    // The console sink keeps the last line the read reports, which becomes the error text; the log
    // sink is empty.
    SettingsFile archivo_ui(archivo, [&](std::string_view linea) { motivo = linea; }, {});
    const std::optional<Json> config = archivo_ui.read();
    if (!config)
        throw std::runtime_error(!motivo.empty() ? motivo : archivo.string() + " no es un archivo normal");
    const auto video = config->find(VIDEO_SETTINGS_KEY);
    // A missing key gives the default, but a present key of the wrong type throws, unlike
    // VideoSettings, which falls back to defaults.
    if (video == config->end()) return DEFAULT_ANTIALIASING;
    if (!video->is_object()) throw std::runtime_error("video_settings no es una tabla");
    const auto aa = video->find(VS_ANTIALIASING);
    if (aa == video->end()) return DEFAULT_ANTIALIASING;
    if (!aa->is_string()) throw std::runtime_error("antialiasing no es un texto");
    return aa->get<std::string>();
}

}  // namespace quorvex::ui_config
