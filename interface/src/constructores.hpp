// Internal to the interface: the builders that every theme renderer calls during a rebuild, one
// seam each. Each builder lives in a file of its own (named below); the file first holds a default
// that builds nothing, so that the overlay is complete without it, and the builder replaces that
// default there. Each runs on the main thread inside `renderizar`, after `admin_ui` and `header_ui`
// have been made, and builds into the roots it is given. What each must set on the manager:
//
// - `_crear_menu_temas` (menu_temas.cpp): the settings menu "CONFIGURACIÓN" under `parent_ui` (the
//   header root), hidden, and the header logo button. Sets `config_panel` (the menu's root:
//   `toggle_config_panel` inverts its enabled flag), `campo_temas` (the six field themes in list
//   order) and `tema_campo_actual` (the stored `tema_campo`, "Clásico" when absent); applies the
//   stored custom field colours, field theme and fence logos to the stadium. Colours: idle button,
//   panel, and the menu accent (title and border).
// - `_crear_panel_ayuda` (panel_ayuda.cpp): the help panel under `admin_ui`, hidden. Sets and returns
//   `help_master` (the monitor panel's "Manual de Controles" button enables it; nullptr: the button
//   does nothing). Colours: panel, button, text, help accent.
// - `_crear_panel_pitcher` (panel_pitcher.cpp): the pitcher profile card, its own movable panel
//   "pitcher_panel" under `admin_ui`. Sets `img_pitcher`, `txt_pitcher_nombre`,
//   `txt_pitcher_equipo`. Colours: panel, text, accent.
// - `_crear_panel_hora` (panel_hora.cpp): the time-of-day control, its own movable panel
//   "time_panel_v3" under `admin_ui`, with its colours read back from the first view button and
//   the movable panel that carries it as the renderer left them (`panel_vistas`: the view panel, or
//   the camera strip of the custom "Horizontal" layout). Sets `time_panel`, applies the stored hour
//   once, and shows the panel only under the field themes "Clásico" and "Personalizado". Called only
//   when the renderer made its four view buttons.
//
// The movable panels are PanelMaster (panel_master.hpp), made with `m.configuracion()` and
// `m.paneles()`; the configuration table is `m.configuracion().tabla()`, written whole by
// `m.configuracion().guardar()`. The settings windows open through `m.abridores`; what the builders
// keep from one rebuild to the next lives in `recuerdo_de(m)`.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "menu_temas.hpp"
#include "panel_pitcher.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "quorvex/interface/panel_master.hpp"

namespace quorvex::interface {

using engine::Color;

// The overlay's building blocks (render_tema.cpp), in `parent`'s units: an unlit quad; the same
// showing an image found by name (a missing one leaves it a plain quad in its colour); a button.
engine::Entity& quad(engine::Entity& parent, Vec2 size, Vec2 lugar, float z, Color color);
engine::Entity& imagen(engine::Entity& parent, std::string_view archivo, Vec2 size, Vec2 lugar, float z,
                       Color color);
engine::Button& boton(engine::Entity& parent, std::string texto, Vec2 size, Vec2 lugar, float z, Color color,
                      Color texto_color);

// What the builders keep from one rebuild to the next: the pictures they read.
struct RecuerdoPaneles {
    menu_temas::LogosPuestos logos;
    panel_pitcher::FotoLeida foto;
};
inline RecuerdoPaneles& recuerdo_de(InterfazManager& m) {
    if (!m.recuerdo_paneles) m.recuerdo_paneles = std::make_shared<RecuerdoPaneles>();
    return *m.recuerdo_paneles;
}

void _crear_menu_temas(InterfazManager& m, engine::Entity& parent_ui, Color C_BTN_IDLE, Color C_PANEL,
                       Color C_ACCENT);
engine::Entity* _crear_panel_ayuda(InterfazManager& m, Color C_PANEL, Color C_BTN_IDLE, Color C_TEXT,
                                   Color acento_ayuda);
void _crear_panel_pitcher(InterfazManager& m, Color C_PANEL, Color C_TEXT, Color C_ACCENT);
void _crear_panel_hora(InterfazManager& m, engine::Button& primer_boton, PanelMaster& panel_vistas);

// The field theme editor's change (menu_temas.cpp): the custom field colours merged into the
// stadium's and, while the custom field theme is shown, that theme applied again.
void aplicar_colores_campo(InterfazManager& m, const std::map<std::string, std::string>& colores);

}  // namespace quorvex::interface
