// The time-of-day control: the hour keyframes and the sun's aim. Plain data here; nothing allocates,
// so the slider can apply an hour in every frame of a drag.
#include "panel_hora.hpp"

#include "constructores.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quorvex::interface::panel_hora {

namespace {

// What a keyframe's sky and fog are made of.
enum class Cielo { Noche, Crepusculo, Dia };

struct Keyframe {
    float hora;
    Cielo cielo;
    Color sol;
    Color ambiente;
};

constexpr Color SOL_NOCHE{0.7f, 0.7f, 0.8f, 1.0f};
constexpr Color AMBIENTE_NOCHE = engine::color::rgba255(25, 35, 60);
constexpr Color AMBIENTE_CREPUSCULO = engine::color::rgba255(100, 80, 80);
constexpr Color SOL_DIA = engine::color::rgba255(255, 255, 255);
constexpr Color AMBIENTE_DIA = engine::color::rgba255(150, 150, 150);

// In ascending hours: night until 5.5, dawn at 6, full day from 7 to 17, dusk at 18, night from 18.5.
constexpr std::array<Keyframe, 8> KEYFRAMES = {{
    {0.0f, Cielo::Noche, SOL_NOCHE, AMBIENTE_NOCHE},
    {5.5f, Cielo::Noche, SOL_NOCHE, AMBIENTE_NOCHE},
    {6.0f, Cielo::Crepusculo, engine::color::rgba255(255, 200, 150), AMBIENTE_CREPUSCULO},
    {7.0f, Cielo::Dia, SOL_DIA, AMBIENTE_DIA},
    {17.0f, Cielo::Dia, SOL_DIA, AMBIENTE_DIA},
    {18.0f, Cielo::Crepusculo, engine::color::rgba255(255, 150, 100), AMBIENTE_CREPUSCULO},
    {18.5f, Cielo::Noche, SOL_NOCHE, AMBIENTE_NOCHE},
    {24.0f, Cielo::Noche, SOL_NOCHE, AMBIENTE_NOCHE},
}};

constexpr float AMANECER = 6.0f;
constexpr float ANOCHECER = 18.0f;
constexpr float MEDIODIA = 12.0f;
constexpr float GRADOS_POR_HORA = 15.0f;
constexpr float INCLINACION_SOL = -0.5f;  // the z of the sun's aim: it always shines towards home plate
constexpr float FOCOS_APAGADOS_DESDE = 7.0f;
constexpr float FOCOS_APAGADOS_HASTA = 17.0f;

Color opaco(Color c) { return {c.r, c.g, c.b, 1.0f}; }

Color tono(Cielo cielo, Color base) {
    switch (cielo) {
        case Cielo::Noche:
            return tinte_noche(base);
        case Cielo::Crepusculo:
            return tinte_crepusculo(base);
        case Cielo::Dia:
            break;
    }
    return opaco(base);
}

Color mezcla(Color a, Color b, float p) { return glm::clamp(a + (b - a) * p, 0.0f, 1.0f); }

}  // namespace

Color tinte_noche(Color c) { return {0.1f * c.r, 0.1f * c.g, 0.15f * c.b, 1.0f}; }

Color tinte_crepusculo(Color c) { return {std::min(1.0f, 0.8f * c.r + 0.2f), 0.5f * c.g, 0.4f * c.b, 1.0f}; }

ColoresHora colores_hora(float h, Color base_cielo, Color base_niebla) {
    for (std::size_t i = 0; i + 1 < KEYFRAMES.size(); ++i) {
        const Keyframe& a = KEYFRAMES[i];
        const Keyframe& b = KEYFRAMES[i + 1];
        if (!(a.hora <= h && h <= b.hora)) continue;
        const float p = (h - a.hora) / (b.hora - a.hora);
        return {mezcla(tono(a.cielo, base_cielo), tono(b.cielo, base_cielo), p),
                mezcla(tono(a.cielo, base_niebla), tono(b.cielo, base_niebla), p), mezcla(a.sol, b.sol, p),
                mezcla(a.ambiente, b.ambiente, p)};
    }
    const Color noche = tinte_noche(base_cielo);
    return {noche, noche, noche, noche};
}

float angulo_sol(float h) {
    if (h > ANOCHECER) return (h - HORA_MAX) * GRADOS_POR_HORA;
    if (h < AMANECER) return h * GRADOS_POR_HORA;
    return (h - MEDIODIA) * GRADOS_POR_HORA;
}

Vec3 direccion_sol(float h) {
    const float a = angulo_sol(h) * std::numbers::pi_v<float> / 180.0f;
    return {std::sin(a), -std::cos(a), INCLINACION_SOL};
}

bool focos_encendidos(float h) { return !(FOCOS_APAGADOS_DESDE <= h && h <= FOCOS_APAGADOS_HASTA); }

}  // namespace quorvex::interface::panel_hora

// The builder: nothing yet.
namespace quorvex::interface {

void _crear_panel_hora(InterfazManager&, engine::Button&, PanelMaster&) {}

}  // namespace quorvex::interface
