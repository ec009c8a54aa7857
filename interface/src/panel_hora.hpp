// INTERNAL to the interface: the time-of-day control. The plain-data half (the hour keyframes built
// from the field theme's base colours, the night and twilight tints, the sun's aim and the
// floodlight rule) needs no scene; the lighting routine applies it to the stadium's lights.
#pragma once

#include "quorvex/common/console.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/entorno.hpp"

#include <string_view>

namespace quorvex::engine {
class Scene;
}

namespace quorvex::interface::panel_hora {

using engine::Color;
using engine::Vec3;

// The hour of the slider's ends.
inline constexpr float HORA_MIN = 0.0f;
inline constexpr float HORA_MAX = 24.0f;
inline constexpr float PASO_HORA = 0.1f;
inline constexpr float HORA_SOL_DEFECTO = 12.0f;

// Daylight colours when the stadium holds no base colours: the default field theme's sky and fog.
inline constexpr Color CIELO_BASE_DEFECTO = scene::entorno::color_de(scene::entorno::clasico::CIELO);
inline constexpr Color NIEBLA_BASE_DEFECTO = scene::entorno::color_de(scene::entorno::clasico::NIEBLA);

// (0.1 r, 0.1 g, 0.15 b) and (min(1, 0.8 r + 0.2), 0.5 g, 0.4 b); alpha 1.
Color tinte_noche(Color c);
Color tinte_crepusculo(Color c);

// The four colours of one hour.
struct ColoresHora {
    Color cielo;     // the sky dome's tint
    Color niebla;    // the fog colour
    Color sol;       // the sun light
    Color ambiente;  // the ambient light
};

// The colours of hour `h` between the keyframes made from the base sky and fog colours (alpha taken
// as 1), each component limited to 0..1. An hour outside 0..24 (or not a number) gives the night
// tint of the base sky for all four.
ColoresHora colores_hora(float h, Color base_cielo, Color base_niebla);

// The sun's angle in degrees: (h - 12) * 15 from 6 to 18 h, (h - 24) * 15 after 18, h * 15 before 6.
float angulo_sol(float h);
// The point the sun faces from the scene's origin: (sin a, -cos a, -0.5).
Vec3 direccion_sol(float h);

// The floodlights are off from 7 to 17 h, both included, and on at every other hour.
bool focos_encendidos(float h);

// The control acts only under the field themes "Clásico" and "Personalizado" (no theme chosen yet
// counts as "Clásico").
bool hora_activa(std::string_view tema_campo);

// The lighting of hour `h` over the scene and the stadium: fog colour, sky dome, sun (colour and
// aim), ambient light and floodlights, each skipped when it is not there. Allocates nothing but the
// console line of a floodlight error.
void aplicar_hora(float h, engine::Scene& escena, const scene::entorno::EntornoObjs& estadio,
                  const ConsoleSink& consola);

}  // namespace quorvex::interface::panel_hora
