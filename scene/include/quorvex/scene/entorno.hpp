// The stadium module: the softball field around home plate, its strike-zone grid with the one
// strike test of the program, the fence logos and the six field themes.
//
// One `Estadio` object holds the stadium: the table `entorno_objs` (the objects that change after
// the build), the sky dome and lights it recolours, the grid's entities and the custom field
// colours. The entry module's program state owns it; the ball and the interface are handed it.
// Everything runs on the main thread inside the frame loop; every operation does nothing while
// the stadium has not been built (or after its scene has gone).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvex/common/console.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/campo.hpp"
#include "quorvex/scene/interfaz.hpp"

namespace quorvex::engine {
class Scene;
}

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

// --- strike zone --------------------------------------------------------------------------------
inline constexpr float ZONA_X_MIN = static_cast<float>(campo::ZONA_X_MIN_M);
inline constexpr float ZONA_X_MAX = static_cast<float>(campo::ZONA_X_MAX_M);
inline constexpr float ZONA_Y_MIN = static_cast<float>(campo::ZONA_Y_MIN_M);
inline constexpr float ZONA_Y_MAX = static_cast<float>(campo::ZONA_Y_MAX_M);
using campo::radio_pelota;
// The fog's density in every field theme but the winter one, and at start-up.
inline constexpr float DENSIDAD_NIEBLA = 0.008f;

// The one strike test: inside the zone widened by the ball radius on every side, bounds included.
bool es_strike(float x, float y);
// The grid cell (row * 3 + col) of a crossing that es_strike accepts; a crossing on the border
// between two cells belongs to the one on the +x side or above.
int celda_de(float x, float y);

// --- field themes -------------------------------------------------------------------------------
// Theme names in the order of the interface's list: the default one first, the custom one last.
inline constexpr std::string_view TEMA_CAMPO_POR_DEFECTO = "Clásico";
inline constexpr std::string_view TEMA_CAMPO_PERSONALIZADO = "Personalizado";
inline constexpr std::string_view TEMAS_CAMPO[] = {
    TEMA_CAMPO_POR_DEFECTO, "Oscuro",    "Ocaso Dorado",
    "Invierno Ártico",      "Synthwave", TEMA_CAMPO_PERSONALIZADO};

// A colour written as 0xRRGGBB, opaque.
constexpr Color color_de(std::uint32_t rgb) {
    return engine::color::rgba255(static_cast<float>((rgb >> 16) & 0xFF),
                                  static_cast<float>((rgb >> 8) & 0xFF), static_cast<float>(rgb & 0xFF));
}

// "Clásico", the default field theme, as 0xRRGGBB: its grass, infield, dirt circles, fence panels
// and their band, and its sky and fog, the day's (with which the program starts).
namespace clasico {
inline constexpr std::uint32_t PASTO = 0x2E5C31;
inline constexpr std::uint32_t INFIELD = 0x8F653C;
inline constexpr std::uint32_t CIRCULOS = 0x7A5230;
inline constexpr std::uint32_t BARDA = 0x0B2410;
inline constexpr std::uint32_t BANDA = 0xFFFF00;
inline constexpr std::uint32_t CIELO = 0x87CEEB;
inline constexpr std::uint32_t NIEBLA = 0xB4D2E6;
}  // namespace clasico

// The custom field theme's six colours ("#RRGGBB"; the "#" may be missing, either case).
struct CustomThemeColors {
    std::string pasto = "#2E5C31";
    std::string infield = "#8F653C";
    std::string circulos = "#7A5230";
    std::string barda = "#0B2410";
    std::string lineas = "#FFFFFF";
    std::string cielo = "#000000";
};
// The custom field theme's colours of "Clásico", as "#RRGGBB" texts: what its editor's
// "Restablecer" gives (the fence lines the band's yellow, the sky the day's).
CustomThemeColors colores_clasicos();
// The custom colours by their keys (pasto, infield, circulos, barda, lineas, cielo).
std::map<std::string, std::string> por_claves(const CustomThemeColors& colores);

// --- lights ---------------------------------------------------------------------------------------
// The lamp heads and the floodlights, by day (off: grey heads, dark floodlights) or by night (on:
// heads glowing at full brightness, whatever the scene's lights do).
void encender_focos(const EntornoObjs& objs, bool encendidos);
// The sun's shadow over the stadium: the orthographic film and its near and far planes.
inline constexpr engine::Vec2 PELICULA_SOMBRAS{150.0f, 150.0f};
inline constexpr float SOMBRAS_CERCA = -200.0f;
inline constexpr float SOMBRAS_LEJOS = 200.0f;
// The sun at night and by day, as the field themes and the time of day light it.
inline constexpr Color SOL_NOCHE{0.7f, 0.7f, 0.8f, 1.0f};
inline constexpr Color SOL_DIA = engine::color::white;

// --- the stadium --------------------------------------------------------------------------------
class Estadio {
public:
    // `consola` gets the stadium's console lines.
    explicit Estadio(ConsoleSink consola) : consola_(std::move(consola)) {}
    Estadio(const Estadio&) = delete;
    Estadio& operator=(const Estadio&) = delete;

    // Builds the whole stadium once in the current scene, keeps `sky_ref` as the sky dome it
    // tints, takes the scene's first directional and ambient lights, and returns the strike-zone
    // frame. A second call builds nothing and returns the same frame.
    Entity& crear_entorno(engine::Sky* sky_ref);

    // The objects that change after the build; empty until crear_entorno has run.
    const EntornoObjs& entorno_objs() const { return entorno_objs_; }

    // The interface manager, which holds the operator's fog density (nullptr: none).
    void set_ui_manager(const InterfazManagerBase* manager) { ui_manager = manager; }

    // Puts an image (a file path, else a name for the asset lookup) on fence-logo slot `index`
    // (0..4), or on all five when `index` is absent or outside 0..4. A picture that cannot be read,
    // or that is larger than a texture holds, leaves every slot as it was, with its console line.
    void set_logo_barda(const std::string& ruta_textura, std::optional<int> index = std::nullopt);

    // Judges a plate crossing on the grid: a strike lights its cell and then flashes the zone
    // green, a ball flashes it red.
    void evaluar_pitcheo(float x, float y);
    // The grid's idle colours, at once.
    void reset_zona();
    // The whole-zone flash: the backdrop and the frame take the strong colour and fade.
    void flash_zona_completa(Color col_fuerte, Color col_suave);

    // Applies a field theme and returns its base colours; nothing before crear_entorno.
    std::optional<BaseColors> set_tema_campo(std::string_view nombre);
    // Merges the given keys (pasto, infield, circulos, barda, lineas, cielo) into the custom
    // field colours; recolours nothing.
    void set_tema_personalizado(const std::map<std::string, std::string>& colores);
    const CustomThemeColors& custom_theme_colors() const { return custom_theme_colors_; }

private:
    friend struct EstadioTestAccess;

    // True while the built stadium is alive (its scene has not been torn down).
    bool construido() const;
    // Builds the strike-zone grid into obj_zona, obj_cuadros and obj_fondo_zona; returns the frame.
    Entity& crear_zona();
    // The operator's fog density, when the interface manager holds one.
    void aplicar_niebla_configurada(engine::Scene& escena) const;

    ConsoleSink consola_;
    EntornoObjs entorno_objs_;
    Handle<engine::Sky> sky_entity;
    Handle<engine::DirectionalLight> sol_global;
    Handle<engine::AmbientLight> amb_global;
    const InterfazManagerBase* ui_manager = nullptr;
    CustomThemeColors custom_theme_colors_;

    // The strike-zone grid.
    Handle<Entity> obj_zona;                  // the frame (wireframe cube)
    std::vector<Handle<Entity>> obj_cuadros;  // 9 cells, index row * 3 + col, row 0 at the bottom
    Handle<Entity> obj_fondo_zona;            // the backdrop
};

}  // namespace quorvex::scene::entorno
