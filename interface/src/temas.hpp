// Internal to the interface: the eight interface themes as data. A theme is a palette (its base
// colours and the strike-zone card's four) and a style (where the one overlay layout puts those
// colours, and which elements it draws); the seven fixed themes are one table, "Personalizado" is
// read from the configuration by the colour rule `h`. One renderer (render_tema.cpp) builds the
// overlay of any theme from this data. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quorvex/engine/math.hpp"
#include "quorvex/ui_config/custom_themes.hpp"
#include "quorvex/ui_config/ui_config.hpp"

namespace quorvex::interface {

using engine::Color;

// The interface themes, in the order of the settings menu's list.
inline constexpr std::string_view TEMA_PERSONALIZADO = ui_config::TEMA_PERSONALIZADO;
inline constexpr std::array<std::string_view, 8> TEMAS{"Zelmo Zen",    "Dark Glass",      "Cyber Neon",
                                                       "Light Pro",    "Crimson Forge",   "Hacker Matrix",
                                                       "Oceanic Blue", TEMA_PERSONALIZADO};
inline constexpr std::string_view TEMA_POR_DEFECTO = "Zelmo Zen";

// A colour given as 0xRRGGBB and an opacity out of 255.
constexpr Color rgb(std::uint32_t hex, int alpha = 255) {
    return engine::color::rgba255(static_cast<float>((hex >> 16) & 0xFF),
                                  static_cast<float>((hex >> 8) & 0xFF), static_cast<float>(hex & 0xFF),
                                  static_cast<float>(alpha));
}

// The colours of one interface theme.
struct ThemePalette {
    Color C_PANEL;                    // every panel's background; the one base colour with an opacity below 1
    Color C_ACCENT;                   // the accent
    Color C_BTN_IDLE;                 // idle buttons
    Color C_TEXT;                     // main text
    std::optional<Color> C_CYAN{};    // second accent of "Cyber Neon" and "Hacker Matrix"
    std::optional<Color> C_BAMBOO{};  // second accent of "Zelmo Zen"
    Color C_LINE;                     // lines of the strike-zone grid
    Color C_BALL;                     // ball lights
    Color C_STRIKE;                   // strike lights
    Color C_OUT;                      // out lights
};

// The two layouts: "vertical" is the fixed themes' (view panel, strike-zone card, pitcher card);
// "horizontal", only under "Personalizado", puts the card top right and the view buttons in a
// camera strip along the bottom.
enum class Disposicion { vertical, horizontal };

// Where a theme puts its colours; nullopt where the element is not made.
struct Estilo {
    std::optional<Color> marco;  // panel frames
    Color titulo_monitor;        // title of the monitor panel
    Color titulo_vistas;         // title of the view panel
    Color titulo_zona;           // title of the strike-zone card
    Color titulo_camaras;        // title of the camera strip
    Color borde_preview;
    Color boton_ayuda;
    Color texto_boton_ayuda;
    Color acento_ayuda;  // the help panel's border and titles
    Color barra_titulo;
    std::optional<Color> contorno_barra;
    Color etiqueta_titulo;  // "QUORVEX"
    Color version;          // the version label after it
    Color acento_menu;      // the settings menu's title and border
    bool sombra_logo;
    Color texto_vistas;        // view buttons' text
    Color vista_activa;        // the current view's button
    Color letras;              // "B", "S", "O" of the count
    Color luz_vacia;           // inner disc of an unlit count light
    bool primer_boton_activo;  // the first view button is painted vista_activa when the build ends
};

struct Tema {
    std::string_view nombre;
    ThemePalette paleta;
    Estilo estilo;
    Disposicion disposicion;
};

// The fixed theme of that name, or nothing ("Personalizado" and unknown names).
const Tema* tema_fijo(std::string_view nombre);
// All seven, in the menu's order.
const std::array<Tema, 7>& temas_fijos();

// "Personalizado": colours from `custom_ui_theme` (the built-in set when absent), layout from
// `custom_ui_layout` (every value but "Horizontal" gives the vertical one).
Tema tema_personalizado(const ui_config::ConfigUi& config);
// Colour rule `h`: the stored text without its leading "#" characters, when exactly six
// hexadecimal digits, at the given opacity; white at that opacity otherwise.
Color h(std::string_view texto, float alpha = 1.0f);

// The opacity of the custom theme's C_PANEL.
inline constexpr int CUSTOM_PANEL_ALPHA = 240;  // of 255

// The renderer that builds the overlay of a Tema: `_render_tema` (constructores.hpp, render_tema.cpp).

}  // namespace quorvex::interface
