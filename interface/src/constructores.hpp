// Internal to the interface: the theme renderer and the builders it calls during a rebuild, one file
// each. Each runs on the main thread inside `renderizar`, builds into the roots it is given and
// returns what it made that the manager keeps (the Overlay of interfaz_manager.hpp); none writes the
// manager's state itself:
//
// - `_render_tema` (render_tema.cpp): the monitor panel with the live preview, the title bar, the
//   view buttons and the strike-zone card in one theme's colours and layout, calling the builders
//   below; fills in the Overlay whose roots it is given (but its preview logo and time panel,
//   which the manager adds), piece by piece, so that a failure keeps what was made.
// - `_crear_menu_temas` (menu_temas.cpp): the settings menu "CONFIGURACIÓN" under the header root,
//   hidden, and the header logo button; applies the stored custom field colours, field theme
//   (InterfazManager::set_tema_campo) and fence logos to the stadium. Returns the menu's root
//   (`toggle_config_panel` inverts its enabled flag).
// - `_crear_panel_ayuda` (panel_ayuda.cpp): the help panel under the operator root, hidden; returns
//   its root (the monitor panel's "Manual de Controles" button enables it).
// - `_crear_panel_pitcher` (panel_pitcher.cpp): the pitcher profile card, its own movable panel
//   "pitcher_panel"; returns its photo area and name and team titles.
// - `_crear_panel_hora` (panel_hora.cpp): the time-of-day control, its own movable panel
//   "time_panel_v3", with its colours read back from the first view button and the movable panel
//   that carries it as the renderer left them (`panel_vistas`: the view panel, or the camera strip
//   of the custom "Horizontal" layout); applies the stored hour once, and shows the panel only under
//   the field themes "Clásico" and "Personalizado". Called only when the renderer made its four
//   view buttons.
//
// The movable panels are PanelMaster (panel_master.hpp), made with `m.configuracion()` and
// `m.paneles()`; every change of the configuration goes through a setter of `m.configuracion()`.
// The settings windows open through `m.abridores()`; what the builders keep from one rebuild to the
// next lives in `m.recuerdo()`.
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
#include "temas.hpp"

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

// The whole overlay of `tema` into the two new roots of `hecho`; `logo_path`: the header logo's
// image name.
void _render_tema(InterfazManager& m, const Tema& tema, std::string_view logo_path, Overlay& hecho);
engine::Entity& _crear_menu_temas(InterfazManager& m, engine::Entity& parent_ui, Color C_BTN_IDLE,
                                  Color C_PANEL, Color C_ACCENT);
engine::Entity& _crear_panel_ayuda(engine::Entity& admin_ui, Color C_PANEL, Color C_BTN_IDLE, Color C_TEXT,
                                   Color acento_ayuda);
struct TarjetaPitcher {
    engine::Handle<engine::Entity> img_pitcher;
    engine::Handle<TextoArrastrable> txt_pitcher_nombre;
    engine::Handle<TextoArrastrable> txt_pitcher_equipo;
};
TarjetaPitcher _crear_panel_pitcher(InterfazManager& m, engine::Entity& admin_ui, Color C_PANEL, Color C_TEXT,
                                    Color C_ACCENT);
PanelMaster& _crear_panel_hora(InterfazManager& m, engine::Entity& admin_ui, engine::Button& primer_boton,
                               PanelMaster& panel_vistas);

// The field theme editor's change (menu_temas.cpp): the custom field colours merged into the
// stadium's and, while the custom field theme is shown, that theme applied again.
void aplicar_colores_campo(InterfazManager& m, const std::map<std::string, std::string>& colores);

}  // namespace quorvex::interface
