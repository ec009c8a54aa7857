// The time-of-day control: the movable panel "time_panel_v3" with its title "HORA DEL DÍA" and an
// hour slider, and the lighting each change of the hour applies under the field themes "Clásico"
// and "Personalizado": the hour keyframes built from the theme's base colours, the sun's aim, the
// floodlights, and `hora_sol` written to ui_config.json. Applying an hour allocates nothing, so the
// slider can do it in every frame of a drag.
//
// Sections: keyframes and sun - lighting - the panel.
#include "panel_hora.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>
#include <string>

#include "constructores.hpp"
#include "menu_temas.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/scene/entorno.hpp"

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

constexpr Color SOL_NOCHE = scene::entorno::SOL_NOCHE;
constexpr Color AMBIENTE_NOCHE = engine::color::rgba255(25, 35, 60);
constexpr Color AMBIENTE_CREPUSCULO = engine::color::rgba255(100, 80, 80);
constexpr Color SOL_DIA = scene::entorno::SOL_DIA;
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

// --- lighting -------------------------------------------------------------------------------------

bool hora_activa(std::string_view tema_campo) {
    return tema_campo.empty() || tema_campo == scene::entorno::TEMA_CAMPO_POR_DEFECTO ||
           tema_campo == scene::entorno::TEMA_CAMPO_PERSONALIZADO;
}

void aplicar_hora(float h, engine::Scene& escena, const scene::entorno::EntornoObjs& estadio,
                  const ConsoleSink& consola) {
    const Color base_cielo = estadio.base_colors ? estadio.base_colors->sky : CIELO_BASE_DEFECTO;
    const Color base_niebla = estadio.base_colors ? estadio.base_colors->fog : NIEBLA_BASE_DEFECTO;
    const ColoresHora c = colores_hora(h, base_cielo, base_niebla);
    // The fog's density stays as the field theme and the video settings left it.
    escena.set_fog_color(c.niebla);
    if (auto* cielo = escena.first_of<engine::Sky>()) cielo->set_color(c.cielo);
    if (auto* sol = escena.first_of<engine::DirectionalLight>()) {
        sol->set_color(c.sol);
        // From the scene's origin, where the sun stands, it shines along the direction.
        sol->look_at(direccion_sol(h));
    }
    if (auto* ambiente = escena.first_of<engine::AmbientLight>()) ambiente->set_color(c.ambiente);
    try {
        scene::entorno::encender_focos(estadio, focos_encendidos(h));
    } catch (const std::exception& e) {
        if (consola) consola(std::string("Error luces estadio: ") + e.what());
    }
}

}  // namespace quorvex::interface::panel_hora

// --- the panel ------------------------------------------------------------------------------------

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;
using namespace panel_hora;

constexpr const char* PANEL_KEY = "time_panel_v3";
constexpr Vec2 PANEL_LUGAR{0.0f, 0.38f};
constexpr Vec2 PANEL_SIZE{0.3f, 0.13f};
constexpr Vec2 MARCO_SIZE{0.305f, 0.135f};  // a rim of 0.0025 round the panel
constexpr float MARCO_Z = 0.01f;
// A child of a panel deeper than this lies behind the panel's background: its frame.
constexpr float DETRAS_DEL_FONDO = 0.005f;
constexpr const char* TITULO_KEY = "txt_hora_dia_v5";
constexpr const char* TITULO = "HORA DEL DÍA";
constexpr Vec2 TITULO_LUGAR{0.0f, 0.012f};
constexpr float TITULO_ESCALA = 0.8f;
// The slider's 0 h end; at half scale its bar, 0.5 long, runs to 0.125 (24 h).
constexpr Vec3 SLIDER_LUGAR{-0.125f, -0.04f, -1.0f};
constexpr float SLIDER_ESCALA = 0.5f;

// The colours the control takes from the view panel (or camera strip) and its first view button,
// as the theme renderer left them.
struct ColoresPanel {
    Color panel;
    Color texto;
    Color barra;
    std::optional<Color> marco;
    Color titulo;
};

ColoresPanel colores_de(const engine::Button& primero, const PanelMaster& vistas) {
    ColoresPanel c{vistas.quad->color(), primero.text_color(), primero.color(), std::nullopt,
                   primero.text_color()};
    for (const Entity* hijo : vistas.children()) {
        if (dynamic_cast<const TextoArrastrable*>(hijo) != nullptr) {
            c.titulo = hijo->color();
            continue;
        }
        const bool plano = dynamic_cast<const engine::Button*>(hijo) == nullptr &&
                           dynamic_cast<const engine::Text*>(hijo) == nullptr &&
                           dynamic_cast<const PanelMovible*>(hijo) == nullptr;
        if (plano && hijo->z() > DETRAS_DEL_FONDO) c.marco = hijo->color();
    }
    return c;
}

// The hour as the file keeps it: the slider's value in its steps of 0.1 (12.1, not the float's
// 12.100000381...).
constexpr double PASOS_POR_HORA = 10.0;
double hora_guardable(float valor) {
    return std::round(static_cast<double>(valor) * PASOS_POR_HORA) / PASOS_POR_HORA;
}

// A change of the hour: nothing under the other field themes; else the lighting, then `hora_sol`
// stored and the whole file written.
void on_slider_change(InterfazManager& m, double hora) {
    if (!hora_activa(m.tema_campo_actual())) return;
    if (auto* estadio = m.estadio())
        aplicar_hora(static_cast<float>(hora), m.camera().scene(), estadio->entorno_objs(), m.consola());
    m.configuracion().set_hora_sol(hora);
}

}  // namespace

PanelMaster& _crear_panel_hora(InterfazManager& m, Entity& admin_ui, engine::Button& primero,
                               PanelMaster& panel_vistas) {
    const ColoresPanel colores = colores_de(primero, panel_vistas);
    PanelMaster& panel = engine::spawn<PanelMaster>(PANEL_KEY, PANEL_LUGAR, m.configuracion(), PANEL_SIZE,
                                                    colores.panel, m.paneles(), admin_ui);
    if (colores.marco) quad(panel, MARCO_SIZE, Vec2(0.0f), MARCO_Z, *colores.marco).set_name("time_frame");
    engine::spawn<TextoArrastrable>(
        TITULO_KEY, TITULO_LUGAR, m.configuracion(), panel,
        Rotulo{.runs = {{TITULO, /*bold=*/true}}, .scale = TITULO_ESCALA, .color = colores.titulo});

    // The stored hour is applied as it stands, also outside the slider's 0 to 24.
    const double guardada = m.configuracion().hora_sol().value_or(HORA_SOL_DEFECTO);
    auto& slider =
        engine::spawn<engine::Slider>(HORA_MIN, HORA_MAX, static_cast<float>(guardada), PASO_HORA, &panel);
    slider.set_name("slider_hora");
    slider.set_position(SLIDER_LUGAR);
    slider.set_scale(SLIDER_ESCALA);
    slider.set_knob_color(colores.texto);
    slider.set_bar_color(colores.barra);
    // The hour above the knob, readable on the panel.
    slider.value_text().set_color(colores.texto);
    slider.on_value_changed = [&m, s = engine::Handle<engine::Slider>(slider)] {
        if (s) on_slider_change(m, hora_guardable(s->value()));
    };
    on_slider_change(m, guardada);
    panel.set_enabled(hora_activa(m.tema_campo_actual()));
    return panel;
}

}  // namespace quorvex::interface
