// The two custom themes as ui_config.json keeps them: the interface theme "Personalizado"
// (`custom_ui_theme`, eight colours, and `custom_ui_layout`) and the field theme "Personalizado"
// (`custom_field_theme`, six colours), with the labels their editors show.
#pragma once

#include <string_view>

namespace quorvex::ui_config {

inline constexpr const char* CUSTOM_UI_THEME_KEY = "custom_ui_theme";
inline constexpr const char* CUSTOM_UI_LAYOUT_KEY = "custom_ui_layout";
inline constexpr const char* CUSTOM_FIELD_THEME_KEY = "custom_field_theme";

inline constexpr const char* TEMA_PERSONALIZADO = "Personalizado";
inline constexpr const char* LAYOUT_HORIZONTAL = "Horizontal";
inline constexpr const char* LAYOUT_VERTICAL = "Vertical";

// One colour of the interface theme "Personalizado", in the editor's row order, with the
// built-in value that applies while `custom_ui_theme` is absent and that "Restablecer" writes.
struct UiThemeColor {
    std::string_view key;
    std::string_view label;
    std::string_view builtin;
};
inline constexpr UiThemeColor CUSTOM_UI_COLORS[] = {
    {"C_PANEL", "Fondo Panel", "#202020"},
    {"C_BTN_IDLE", "Botones Base", "#2C2C2E"},
    {"C_ACCENT", "Acento / Seleccionado", "#0071E3"},
    {"C_TEXT", "Texto Principal", "#FFFFFF"},
    {"C_LINE", "Línea Zona Strike", "#0071E3"},
    {"C_BALL", "Bolitas Bola", "#4CD964"},
    {"C_STRIKE", "Bolitas Strike", "#FF3B30"},
    {"C_OUT", "Bolitas Out", "#FFCC00"},
};

// One colour of the field theme "Personalizado", in the editor's row order: it starts from the
// stadium's own custom colour of that key, and "Restablecer" writes that of the default field theme
// (both handed to the editor by the stadium).
struct FieldThemeColor {
    std::string_view key;
    std::string_view label;
};
inline constexpr FieldThemeColor CUSTOM_FIELD_COLORS[] = {
    {"pasto", "Pasto"},       {"infield", "Arcilla General"}, {"circulos", "Círculos Pitcher/Home"},
    {"barda", "Fondo Barda"}, {"lineas", "Líneas de Barda"},  {"cielo", "Cielo/Niebla"},
};

}  // namespace quorvex::ui_config
