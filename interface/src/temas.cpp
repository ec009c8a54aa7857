// The interface themes as data: the seven fixed themes' table and "Personalizado" with its colour
// rule. The renderer that builds the overlay from them is render_tema.cpp.
#include <cctype>
#include <cstdint>

#include "quorvex/common/colores.hpp"
#include "temas.hpp"

namespace quorvex::interface {

namespace {

// Builds the seven fixed themes at compile time and the "Personalizado" theme at run time. Each
// fixed theme is a palette made by `paleta` plus a style that starts from `como_dark_glass` and
// changes only what differs. `con_segundo_acento` and `con_cian` are shared layers for the themes
// with a second accent. `tema_fijo` looks a name up in the table. `tema_personalizado` reads each
// colour's text from the stored configuration and turns it into a colour through `h`, falling back
// to the built-in colour text.
constexpr Color WHITE = rgb(0xFFFFFF);
constexpr Color BLACK = rgb(0x000000);
constexpr Color WHITE_HALF{1.0f, 1.0f, 1.0f, 0.5f};
constexpr Color BLACK_HALF{0.0f, 0.0f, 0.0f, 0.5f};

// --- the theme table --------------------------------------------------------------------------------

// "Dark Glass"'s choices for a palette: the reference the other fixed themes depart from.
constexpr Estilo como_dark_glass(const ThemePalette& p) {
    return {.marco = std::nullopt,
            .titulo_monitor = p.C_TEXT,
            .titulo_vistas = p.C_TEXT,
            .titulo_zona = p.C_TEXT,
            .titulo_camaras = p.C_TEXT,
            .borde_preview = BLACK,
            .boton_ayuda = p.C_ACCENT,
            .texto_boton_ayuda = WHITE,
            .acento_ayuda = p.C_ACCENT,
            .barra_titulo = rgb(0x0F0F12),
            .contorno_barra = std::nullopt,
            .etiqueta_titulo = WHITE,
            .version = rgb(0x0071E3),
            .acento_menu = p.C_TEXT,
            .sombra_logo = true,
            .texto_vistas = p.C_TEXT,
            .vista_activa = p.C_ACCENT,
            .letras = p.C_TEXT,
            .luz_vacia = p.C_PANEL,
            .primer_boton_activo = false};
}

// The themes with a second accent: framed panels, an outlined title bar, no logo shadow, and the
// second accent on titles, preview border, help panel, menu and view text.
constexpr Estilo con_segundo_acento(const ThemePalette& p, Color segundo) {
    // Starts from the reference style so that every field not overridden below keeps its Dark
    // Glass choice, such as the accent for the active view button.
    Estilo e = como_dark_glass(p);
    e.marco = p.C_ACCENT;
    // The chained assignment gives all four panel titles the second accent in one statement.
    e.titulo_monitor = e.titulo_vistas = e.titulo_zona = e.titulo_camaras = segundo;
    e.borde_preview = segundo;
    e.boton_ayuda = p.C_BTN_IDLE;
    e.texto_boton_ayuda = segundo;
    e.acento_ayuda = segundo;
    e.barra_titulo = p.C_PANEL;
    e.contorno_barra = segundo;
    e.acento_menu = segundo;
    e.sombra_logo = false;
    e.texto_vistas = segundo;
    e.letras = WHITE;
    return e;
}

// A palette from its base colours (0xRRGGBB; the panel's opacity out of 255) and the strike-zone
// card's line colour and light colours.
constexpr ThemePalette paleta(std::uint32_t panel, int alpha, std::uint32_t accent, std::uint32_t btn_idle,
                              std::uint32_t text, Color line, std::uint32_t ball, std::uint32_t strike,
                              std::uint32_t out) {
    // Only the panel colour takes the given opacity; every other base colour goes through `rgb` at
    // its default of 255, so it is fully opaque.
    return {.C_PANEL = rgb(panel, alpha),
            .C_ACCENT = rgb(accent),
            .C_BTN_IDLE = rgb(btn_idle),
            .C_TEXT = rgb(text),
            .C_LINE = line,
            .C_BALL = rgb(ball),
            .C_STRIKE = rgb(strike),
            .C_OUT = rgb(out)};
}

constexpr Tema dark_glass() {
    const ThemePalette p =
        paleta(0x1E1E22, 230, 0x0A84FF, 0x2C2C2E, 0xF0F0F5, WHITE_HALF, 0x0071E3, 0xFF3B30, 0xFF9500);
    return {"Dark Glass", p, como_dark_glass(p), Disposicion::vertical};
}

constexpr Tema zelmo_zen() {
    constexpr std::uint32_t bambu = 0x78DC64;
    ThemePalette p =
        paleta(0x141A14, 240, 0xF5F5F5, 0x232D23, 0xFFFFFF, WHITE_HALF, bambu, 0xFF3B30, 0xFF9500);
    // C_BAMBOO is set only here, so it stays nullopt in every other theme.
    p.C_BAMBOO = rgb(bambu);
    Estilo e = con_segundo_acento(p, rgb(bambu));
    // The shared layer framed the panels in the accent, which here is near-white 0xF5F5F5; Zelmo
    // Zen frames them in bamboo instead, and moves its titles and view text back to the accent.
    e.marco = rgb(bambu);
    e.titulo_monitor = e.titulo_vistas = e.titulo_zona = e.titulo_camaras = p.C_ACCENT;
    e.etiqueta_titulo = rgb(bambu);
    e.version = WHITE;
    e.texto_vistas = p.C_ACCENT;
    e.vista_activa = rgb(bambu);
    e.letras = p.C_TEXT;
    return {"Zelmo Zen", p, e, Disposicion::vertical};
}

// "Cyber Neon" and "Hacker Matrix": a cyan second accent, the version label in the accent.
constexpr Tema con_cian(std::string_view nombre, ThemePalette p, Color cian) {
    // `p` is taken by value, so setting C_CYAN changes only this theme's copy before the style is
    // derived from it.
    p.C_CYAN = cian;
    Estilo e = con_segundo_acento(p, cian);
    e.version = p.C_ACCENT;
    return {nombre, p, e, Disposicion::vertical};
}

constexpr Tema light_pro() {
    const ThemePalette p =
        paleta(0xF5F5FA, 240, 0xFF5E00, 0xDCDCE1, 0x1E1E23, BLACK_HALF, 0x0071E3, 0xFF3B30, 0xFF9500);
    Estilo e = como_dark_glass(p);
    e.borde_preview = rgb(0xC8C8C8);
    e.barra_titulo = WHITE;
    e.etiqueta_titulo = p.C_TEXT;
    e.version = p.C_ACCENT;
    e.sombra_logo = false;
    return {"Light Pro", p, e, Disposicion::vertical};
}

constexpr Tema crimson_forge() {
    const ThemePalette p =
        paleta(0x140A0A, 240, 0xDC143C, 0x281414, 0xFFE6E6, WHITE_HALF, 0xA9A9A9, 0xDC143C, 0xFF8C00);
    Estilo e = como_dark_glass(p);
    e.barra_titulo = rgb(0x0F0A0A);
    e.version = p.C_ACCENT;
    return {"Crimson Forge", p, e, Disposicion::vertical};
}

constexpr Tema oceanic_blue() {
    const ThemePalette p =
        paleta(0x0A1928, 240, 0x00C8FF, 0x142D41, 0xFFFFFF, WHITE_HALF, 0x00C8FF, 0xFF6E40, 0xFFD54F);
    Estilo e = como_dark_glass(p);
    e.texto_boton_ayuda = BLACK;
    e.barra_titulo = rgb(0x050F19);
    e.version = p.C_ACCENT;
    return {"Oceanic Blue", p, e, Disposicion::vertical};
}

// This order is the settings menu's order and matches the first seven names of TEMAS, from "Zelmo
// Zen" to "Oceanic Blue".
constexpr std::array<Tema, 7> TEMAS_FIJOS{
    zelmo_zen(),
    dark_glass(),
    con_cian("Cyber Neon",
             paleta(0x0C0819, 230, 0xFF007F, 0x140F28, 0xFFFFFF, rgb(0x00FFFF), 0x00FFFF, 0xFF007F, 0xFFFF00),
             rgb(0x00FFFF)),
    light_pro(),
    crimson_forge(),
    con_cian("Hacker Matrix",
             paleta(0x050A05, 240, 0x00FF00, 0x0A1E0A, 0x00FF00, rgb(0x00C800), 0x00A000, 0x00FF00, 0x00FF00),
             rgb(0x00C800)),
    oceanic_blue(),
};

}  // namespace

const std::array<Tema, 7>& temas_fijos() { return TEMAS_FIJOS; }

const Tema* tema_fijo(std::string_view nombre) {
    // This is an exact, case-sensitive linear search that returns the first theme with an equal
    // name; "Personalizado" is not in the table, so it gives nullptr.
    for (const Tema& t : TEMAS_FIJOS)
        if (t.nombre == nombre) return &t;
    return nullptr;
}

// --- "Personalizado" ------------------------------------------------------------------------------------

Color h(std::string_view texto, float alpha) {
    // Every leading "#" is skipped, not only one, so "##1E1E22" is read as "1E1E22". Text made
    // only of "#" gives npos, and an empty view is passed on.
    const std::size_t start = texto.find_first_not_of('#');
    const std::optional<Rgb255> rgb =
        rgb_de_hex(start == std::string_view::npos ? std::string_view{} : texto.substr(start));
    // Text that does not parse gives white at the requested opacity, never an exception.
    if (!rgb) return Color(1.0f, 1.0f, 1.0f, alpha);
    // `rgba255` takes opacity out of 255, so `alpha` is scaled back up. For example, 240/255
    // becomes 240.
    return engine::color::rgba255(static_cast<float>((*rgb)[0]), static_cast<float>((*rgb)[1]),
                                  static_cast<float>((*rgb)[2]), alpha * 255.0f);
}

Tema tema_personalizado(const ui_config::ConfigUi& config) {
    // A stored table is taken as it stands; a key it lacks (or holds as no text) takes the built-in
    // colour, and so does every key while no table is stored.
    const std::optional<ui_config::Json> guardado = config.colores_ui_personalizados();
    // The fallback is the `builtin` text of the CUSTOM_UI_COLORS entry whose key matches; if
    // several entries match, the last one wins. A key with no entry falls back to an empty string.
    auto color = [&](std::string_view clave, float alpha = 1.0f) {
        std::string_view defecto;
        for (const ui_config::UiThemeColor& c : ui_config::CUSTOM_UI_COLORS)
            if (c.key == clave) defecto = c.builtin;
        return h(guardado ? ui_config::texto_de(*guardado, clave, defecto) : std::string(defecto), alpha);
    };
    // Only C_PANEL is translucent, at 240/255; every other colour is read at full opacity.
    const ThemePalette p{.C_PANEL = color("C_PANEL", CUSTOM_PANEL_ALPHA / 255.0f),
                         .C_ACCENT = color("C_ACCENT"),
                         .C_BTN_IDLE = color("C_BTN_IDLE"),
                         .C_TEXT = color("C_TEXT"),
                         .C_LINE = color("C_LINE"),
                         .C_BALL = color("C_BALL"),
                         .C_STRIKE = color("C_STRIKE"),
                         .C_OUT = color("C_OUT")};
    // Only an exact match with LAYOUT_HORIZONTAL picks the horizontal layout; any other stored
    // value gives vertical.
    const Disposicion d = config.diseno_personalizado() == ui_config::LAYOUT_HORIZONTAL
                              ? Disposicion::horizontal
                              : Disposicion::vertical;
    Estilo e = como_dark_glass(p);
    e.titulo_vistas = p.C_ACCENT;
    // In the horizontal layout the strike-zone card sits where the view panel would be, and its
    // title keeps the main text colour rather than the accent.
    e.titulo_zona = d == Disposicion::vertical ? p.C_ACCENT : p.C_TEXT;
    e.barra_titulo = p.C_PANEL;
    e.version = p.C_ACCENT;
    e.acento_menu = p.C_ACCENT;
    e.texto_vistas = d == Disposicion::horizontal ? WHITE : p.C_TEXT;
    e.luz_vacia = p.C_BTN_IDLE;
    // The custom theme is the only one here that lights the first view button when the build ends.
    e.primer_boton_activo = true;
    return {TEMA_PERSONALIZADO, p, e, d};
}

}  // namespace quorvex::interface
