// The stadium module: the softball field around home plate, its strike-zone grid with the one
// strike test of the program, the fence logos and the six field themes.
//
// Owns the module table `entorno_objs` (the objects that change after the build), the grid's
// entities and the custom field colours. Everything runs on the main thread inside the frame loop;
// every operation does nothing while the stadium has not been built.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/interfaz.hpp"

namespace quorvex::scene::entorno {

using engine::Color;
using engine::Entity;
using engine::Handle;

// One of the nine fence sections: the panel, its coloured top band and its outline.
struct SeccionBarda {
    Handle<Entity> panel;
    Handle<Entity> banda;
    Handle<Entity> contorno;
};

// The base colours of the field theme applied last (read by the time-of-day control).
struct BaseColors {
    Color window;  // the window's clear colour
    Color fog;     // the fog colour
    Color sky;     // the sky dome's tint (white without a sky dome)
};

// The stadium objects that change after the build, by the names the interface uses.
struct EntornoObjs {
    Handle<Entity> pasto;
    Handle<Entity> infield;
    Handle<Entity> pitcher_circle;
    Handle<Entity> home_circle;
    std::vector<SeccionBarda> bardas;                       // 9, from -40 to 40 degrees
    std::vector<Handle<Entity>> logo_barda;                 // slots 0..4 at -30, -15, 0, 15, 30 degrees
    std::vector<Handle<Entity>> focos;                      // lamp heads of the light towers
    std::vector<Handle<engine::PointLight>> luces_estadio;  // 6 floodlights, tower order
    std::optional<BaseColors> base_colors;                  // set by every field theme

    // True until crear_entorno has run.
    bool empty() const { return !pasto && bardas.empty() && logo_barda.empty(); }
};

// --- module state -----------------------------------------------------------------------------
inline EntornoObjs entorno_objs;
inline Handle<engine::Sky> sky_entity;
inline Handle<engine::DirectionalLight> sol_global;
inline Handle<engine::AmbientLight> amb_global;
inline InterfazManagerBase* ui_manager = nullptr;  // handed over by the entry module

// The strike-zone grid.
inline Handle<Entity> obj_zona;                  // the frame (wireframe cube)
inline std::vector<Handle<Entity>> obj_cuadros;  // 9 cells, index row * 3 + col, row 0 at the bottom
inline Handle<Entity> obj_fondo_zona;            // the backdrop

// --- the stadium ------------------------------------------------------------------------------

// Builds the whole stadium once, keeps `sky_ref` in `sky_entity`, takes the scene's first
// directional and ambient lights, and returns the strike-zone frame.
Entity& crear_entorno(engine::Sky* sky_ref);

// Puts an image (a file path, else a name for the asset lookup) on fence-logo slot `index` (0..4),
// or on all five when `index` is absent or outside 0..4.
void set_logo_barda(const std::string& ruta_textura, std::optional<int> index = std::nullopt);

// --- strike zone and judgement ----------------------------------------------------------------
inline constexpr float ZONA_X_MIN = -0.215f;
inline constexpr float ZONA_X_MAX = 0.215f;
inline constexpr float ZONA_Y_MIN = 0.5f;
inline constexpr float ZONA_Y_MAX = 1.2f;
inline constexpr float radio_pelota = 0.048f;

// The one strike test: inside the zone widened by the ball radius on every side, bounds included.
bool es_strike(float x, float y);
// The grid cell (row * 3 + col) of a crossing that es_strike accepts.
int celda_de(float x, float y);

void evaluar_pitcheo(float x, float y);
void reset_zona();
void flash_zona_completa(Color col_fuerte, Color col_suave);

// --- field themes -----------------------------------------------------------------------------
// Theme names in the order of the interface's list.
inline constexpr std::string_view TEMAS_CAMPO[] = {"Clásico",         "Oscuro",    "Ocaso Dorado",
                                                   "Invierno Ártico", "Synthwave", "Personalizado"};

// The custom field theme's six colours ("#RRGGBB"; the "#" may be missing, either case).
struct CustomThemeColors {
    std::string pasto = "#2E5C31";
    std::string infield = "#8F653C";
    std::string circulos = "#7A5230";
    std::string barda = "#0B2410";
    std::string lineas = "#FFFFFF";
    std::string cielo = "#000000";
};
inline CustomThemeColors custom_theme_colors;

// Applies a field theme and returns its base colours; nothing before crear_entorno.
std::optional<BaseColors> set_tema_campo(std::string_view nombre);
// Merges the given keys (pasto, infield, circulos, barda, lineas, cielo) into custom_theme_colors.
void set_tema_personalizado(const std::map<std::string, std::string>& colores);

// Forgets the built stadium and restores the module's starting values (for tests that build the
// stadium in several scenes in one process).
void _reset_modulo();

}  // namespace quorvex::scene::entorno
