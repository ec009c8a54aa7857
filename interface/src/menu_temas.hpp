// INTERNAL to the interface: the settings menu "CONFIGURACIÓN". The plain-data half reads what each
// build re-applies to the stadium from the configuration table (the field theme, the custom field
// colours, the fence logos); the builder makes the menu.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::interface::menu_temas {

inline constexpr std::string_view TEMA_CAMPO_DEFECTO = "Clásico";
inline constexpr std::string_view LOGO_BARDA_DEFECTO = "logo ulvo.png";
inline constexpr int SLOTS_BARDA = 5;

// The stored `tema_campo`, or "Clásico" when it is absent or not a text.
std::string tema_campo_guardado(const nlohmann::ordered_json& config);

// The stored `custom_field_theme` colours (its text entries), for the stadium to merge into its own.
std::map<std::string, std::string> colores_campo_guardados(const nlohmann::ordered_json& config);

// One image for the fence: a slot 0..4, or all five when `slot` is empty.
struct LogoBarda {
    std::string ruta;
    std::optional<int> slot;
};

// The fence logos a build applies, in order. With `logos_barda` stored as a list, entry i goes to
// slot i (a list shorter than five leaves the other slots alone; entries past the fifth and entries
// that are not texts are passed over). Otherwise one image for all five: the stored `logo_barda`, or
// "logo ulvo.png".
std::vector<LogoBarda> logos_de_barda(const nlohmann::ordered_json& config);

}  // namespace quorvex::interface::menu_temas
