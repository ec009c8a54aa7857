// The settings menu: what every build re-applies to the stadium.
#include "menu_temas.hpp"

#include "constructores.hpp"

namespace quorvex::interface::menu_temas {

namespace {

using Json = nlohmann::ordered_json;

// The text stored under `clave`, or nothing when it is absent or of another type.
const std::string* texto(const Json& tabla, const char* clave) {
    if (!tabla.is_object()) return nullptr;
    const auto it = tabla.find(clave);
    return it != tabla.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::string tema_campo_guardado(const Json& config) {
    const std::string* tema = texto(config, "tema_campo");
    return tema != nullptr ? *tema : std::string(TEMA_CAMPO_DEFECTO);
}

std::map<std::string, std::string> colores_campo_guardados(const Json& config) {
    std::map<std::string, std::string> colores;
    const auto it = config.is_object() ? config.find("custom_field_theme") : config.end();
    if (it == config.end() || !it->is_object()) return colores;
    for (const auto& [clave, valor] : it->items())
        if (valor.is_string()) colores.emplace(clave, valor.get<std::string>());
    return colores;
}

std::vector<LogoBarda> logos_de_barda(const Json& config) {
    const auto lista = config.is_object() ? config.find("logos_barda") : config.end();
    if (lista == config.end() || !lista->is_array()) {
        const std::string* uno = texto(config, "logo_barda");
        return {{uno != nullptr ? *uno : std::string(LOGO_BARDA_DEFECTO), std::nullopt}};
    }
    std::vector<LogoBarda> logos;
    for (int slot = 0; slot < SLOTS_BARDA && slot < static_cast<int>(lista->size()); ++slot) {
        const Json& ruta = (*lista)[static_cast<std::size_t>(slot)];
        if (ruta.is_string()) logos.push_back({ruta.get<std::string>(), slot});
    }
    return logos;
}

}  // namespace quorvex::interface::menu_temas

// The builder: nothing yet.
namespace quorvex::interface {

void _crear_menu_temas(InterfazManager&, engine::Entity&, Color, Color, Color) {}

}  // namespace quorvex::interface
