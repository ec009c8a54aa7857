// ui_config.json: reading once, writing whole, and the typed reads of its keys.
#include "quorvex/interface/ui_config.hpp"

#include <stdexcept>

namespace quorvex::interface {

namespace fs = std::filesystem;

namespace {

// Reads and writes ui_config.json as one JSON table. The typed readers `texto_de`, `numero_de` and
// `booleano_de` all go through `valor_de`, which hands back a value only when the key is present
// and has the expected shape; otherwise the caller's default is used. `ConfigUi` loads the file
// once at construction, keeping the default table when reading fails. `tabla_de` hands out mutable
// sub-tables of registered keys, and `guardar` writes the whole table back.
constexpr int JSON_INDENT = 4;
constexpr const char* DEFAULT_THEME = "Dark Glass";

}  // namespace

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
    // This is reached only for a Forma value outside the listed enumerators, which is then treated
    // as a shape mismatch.
    return false;
}

const Json* valor_de(const Json& tabla, std::string_view clave, Forma forma) {
    if (!tabla.is_object()) return nullptr;
    const auto it = tabla.find(clave);
    // A missing key and a key with the wrong shape give the same nullptr, so the typed readers
    // fall back to their default in both cases.
    if (it == tabla.end() || !tiene_forma(*it, forma)) return nullptr;
    return &*it;
}

Forma forma_de(std::string_view clave, const ClaveUi* claves, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (claves[i].nombre == clave) return claves[i].forma;
    // A key absent from the list is a programming error, reported as std::logic_error rather than
    // answered with a default.
    throw std::logic_error("clave desconocida de ui_config.json: " + std::string(clave));
}

std::string texto_de(const Json& tabla, std::string_view clave, std::string_view defecto) {
    const Json* v = valor_de(tabla, clave, Forma::texto);
    return v != nullptr ? v->get<std::string>() : std::string(defecto);
}

double numero_de(const Json& tabla, std::string_view clave, double defecto) {
    const Json* v = valor_de(tabla, clave, Forma::numero);
    return v != nullptr ? v->get<double>() : defecto;
}

bool booleano_de(const Json& tabla, std::string_view clave, bool defecto) {
    const Json* v = valor_de(tabla, clave, Forma::booleano);
    return v != nullptr ? v->get<bool>() : defecto;
}

Json default_ui_config() {
    Json config = Json::object();
    config["theme"] = DEFAULT_THEME;
    config["positions"] = Json::object();
    config["scales"] = Json::object();
    return config;
}

std::string texto_ui_config(const Json& config) {
    // Invalid UTF-8 in a text is written as the replacement character instead of failing the write.
    return config.dump(JSON_INDENT, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

ConfigUi::ConfigUi(fs::path archivo, ConsoleSink consola, LogSink registro)
    : archivo_(std::move(archivo), std::move(consola), std::move(registro)),
      tabla_(archivo_.read().value_or(default_ui_config())) {}

Json& ConfigUi::tabla_de(std::string_view clave) {
    (void)forma_de(clave, CLAVES_UI, std::size(CLAVES_UI));
    Json& v = tabla_[std::string(clave)];
    // A stored value that is not an object, such as a number, is replaced by an empty object, and
    // its old content is lost.
    if (!v.is_object()) v = Json::object();
    return v;
}

// The whole table is serialised and written in one go, and the result of the file write is
// returned.
bool ConfigUi::guardar() { return archivo_.write(texto_ui_config(tabla_)); }

}  // namespace quorvex::interface
