// The six field themes: recolouring the built stadium by name (grass, infield, dirt circles, fence
// panels with band or outline, sky tint, clear and fog colours, fog density), day or night lighting
// of the lamp heads, sun, ambient light and floodlights, and the base colours that the time-of-day
// control starts from. Changes the stadium's objects in place, builds nothing.
#include "entorno_internal.hpp"
#include "quorvex/scene/entorno.hpp"

#include "quorvex/engine/scene.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace quorvex::scene::entorno {

namespace {

using detail::hex;
using engine::Color;

// What one theme does; an empty colour leaves that element as it is.
struct Tema {
    std::optional<Color> pasto, infield, circulos, barda;
    bool banda_visible = true;
    std::optional<Color> banda;
    bool contorno_visible = false;
    std::optional<Color> contorno;
    std::optional<Color> ventana, niebla, cielo;
    float densidad = DENSIDAD_NIEBLA;
    bool noche = false;
};

struct TemaFijo {
    std::string_view nombre;
    Tema tema;
};

constexpr float DENSIDAD_NIEBLA_INVIERNO = 0.015f;

// The fixed themes; "Personalizado" is made from custom_theme_colors.
const std::array<TemaFijo, 5> TEMAS_FIJOS = {{
    {TEMA_CAMPO_POR_DEFECTO,
     {hex(clasico::PASTO), hex(clasico::INFIELD), hex(clasico::CIRCULOS), hex(clasico::BARDA), true,
      hex(clasico::BANDA), false, std::nullopt, hex(clasico::CIELO), hex(clasico::NIEBLA),
      engine::color::white, DENSIDAD_NIEBLA, false}},
    {"Oscuro",  // outlines keep the colour they last had
     {hex(0x101010), hex(0x181818), hex(0x111111), hex(0x000000), false, std::nullopt, true, std::nullopt,
      hex(0x000000), hex(0x000000), hex(0x000000), DENSIDAD_NIEBLA, true}},
    {"Ocaso Dorado",
     {hex(0x5A5C22), hex(0x8A451E), hex(0x733314), hex(0x360F0F), true, hex(0xE69A2E), false, std::nullopt,
      hex(0xD9654B), hex(0xD99662), hex(0xDB8365), DENSIDAD_NIEBLA, false}},
    {"Invierno Ártico",
     {hex(0xD4E8F2), hex(0xB5D0DB), hex(0x9CBFCF), hex(0x39A9B8), true, hex(0xE0E0E0), false, std::nullopt,
      hex(0xBBE3F5), hex(0xD8EDF5), hex(0x9CCAE0), DENSIDAD_NIEBLA_INVIERNO, false}},
    {"Synthwave",
     {hex(0x1A0B2E), hex(0x3E0C4A), hex(0x2E0836), hex(0x0D0221), true, hex(0xFF007F), true, hex(0x00FFFF),
      hex(0x0A0217), hex(0x7E00B3), hex(0x120424), DENSIDAD_NIEBLA, true}},
}};

// The custom colours' keys, each naming its member.
constexpr std::pair<const char*, std::string CustomThemeColors::*> CLAVES_PERSONALIZADAS[] = {
    {"pasto", &CustomThemeColors::pasto},       {"infield", &CustomThemeColors::infield},
    {"circulos", &CustomThemeColors::circulos}, {"barda", &CustomThemeColors::barda},
    {"lineas", &CustomThemeColors::lineas},     {"cielo", &CustomThemeColors::cielo}};

// Lighting (all colours opaque); the lamp heads and floodlights: encender_focos.
constexpr Color AMBIENTE_NOCHE = {0.2f, 0.2f, 0.3f, 1.0f};
constexpr Color AMBIENTE_DIA = {0.5f, 0.5f, 0.5f, 1.0f};

// A custom colour; a text that is not six hexadecimal digits leaves its element as it is.
std::optional<Color> color_personalizado(const char* clave, const std::string& texto,
                                         const ConsoleSink& consola) {
    try {
        return engine::color::from_hex(texto);
    } catch (const std::exception&) {
        consola(std::string("Color de campo no válido para ") + clave + ": \"" + texto + "\"");
        return std::nullopt;
    }
}

Tema tema_personalizado(const CustomThemeColors& c, const ConsoleSink& consola) {
    Tema t;
    t.pasto = color_personalizado("pasto", c.pasto, consola);
    t.infield = color_personalizado("infield", c.infield, consola);
    t.circulos = color_personalizado("circulos", c.circulos, consola);
    t.barda = color_personalizado("barda", c.barda, consola);
    t.banda_visible = false;
    t.contorno_visible = true;
    t.contorno = color_personalizado("lineas", c.lineas, consola);
    t.cielo = color_personalizado("cielo", c.cielo, consola);
    t.ventana = t.niebla = t.cielo;
    return t;
}

// The theme of a name; a name outside the six changes no colour (day lighting, base fog).
Tema tema_de(std::string_view nombre, const CustomThemeColors& personalizados, const ConsoleSink& consola) {
    if (nombre == TEMA_CAMPO_PERSONALIZADO) return tema_personalizado(personalizados, consola);
    for (const TemaFijo& f : TEMAS_FIJOS)
        if (f.nombre == nombre) return f.tema;
    return Tema{};
}

void pintar(const Handle<Entity>& e, const std::optional<Color>& c) {
    if (e && c) e->set_color(*c);
}

// Step common to every theme: bands shown, outlines hidden, logos shown, sky shown in white.
void preparar(const EntornoObjs& entorno_objs, const Handle<engine::Sky>& sky_entity, engine::Scene& escena) {
    for (const SeccionBarda& s : entorno_objs.bardas) {
        if (s.banda) s.banda->set_visible(true);
        if (s.contorno) s.contorno->set_visible(false);
    }
    for (const auto& logo : entorno_objs.logo_barda)
        if (logo) logo->set_visible(true);
    if (sky_entity) {
        sky_entity->set_visible(true);
        sky_entity->set_color(engine::color::white);
    }
    escena.set_fog_density(DENSIDAD_NIEBLA);
}

void colorear(const EntornoObjs& entorno_objs, const Handle<engine::Sky>& sky_entity, engine::Scene& escena,
              const Tema& t) {
    pintar(entorno_objs.pasto, t.pasto);
    pintar(entorno_objs.infield, t.infield);
    pintar(entorno_objs.pitcher_circle, t.circulos);
    pintar(entorno_objs.home_circle, t.circulos);
    for (const SeccionBarda& s : entorno_objs.bardas) {
        pintar(s.panel, t.barda);
        if (s.banda) s.banda->set_visible(t.banda_visible);
        pintar(s.banda, t.banda);
        if (s.contorno) s.contorno->set_visible(t.contorno_visible);
        pintar(s.contorno, t.contorno);
    }
    if (t.ventana) escena.set_clear_color(*t.ventana);
    if (t.niebla) escena.set_fog_color(*t.niebla);
    if (sky_entity && t.cielo) sky_entity->set_color(*t.cielo);
    escena.set_fog_density(t.densidad);
}

void iluminar(const EntornoObjs& entorno_objs, const Handle<engine::DirectionalLight>& sol_global,
              const Handle<engine::AmbientLight>& amb_global, bool noche) {
    encender_focos(entorno_objs, noche);
    if (sol_global) sol_global->set_color(noche ? SOL_NOCHE : SOL_DIA);
    if (amb_global) amb_global->set_color(noche ? AMBIENTE_NOCHE : AMBIENTE_DIA);
}

}  // namespace

void encender_focos(const EntornoObjs& objs, bool encendidos) {
    constexpr Color CABEZA_ENCENDIDA = {1.0f, 1.0f, 0.9f, 1.0f};
    constexpr Color CABEZA_APAGADA = engine::color::gray;
    constexpr Color FOCO_ENCENDIDO = {0.5f, 0.5f, 0.45f, 1.0f};
    constexpr Color FOCO_APAGADO = engine::color::black;
    for (const auto& cabeza : objs.focos) {
        if (!cabeza) continue;
        cabeza->set_color(encendidos ? CABEZA_ENCENDIDA : CABEZA_APAGADA);
        cabeza->set_unlit(encendidos);
    }
    for (const auto& luz : objs.luces_estadio)
        if (luz) luz->set_color(encendidos ? FOCO_ENCENDIDO : FOCO_APAGADO);
}

CustomThemeColors colores_clasicos() {
    const auto texto = [](std::uint32_t rgb) {
        char t[8];
        std::snprintf(t, sizeof t, "#%06X", static_cast<unsigned>(rgb));
        return std::string(t);
    };
    return {texto(clasico::PASTO), texto(clasico::INFIELD), texto(clasico::CIRCULOS),
            texto(clasico::BARDA), texto(clasico::BANDA),   texto(clasico::CIELO)};
}

std::map<std::string, std::string> por_claves(const CustomThemeColors& c) {
    std::map<std::string, std::string> colores;
    for (const auto& [clave, campo] : CLAVES_PERSONALIZADAS) colores.emplace(clave, c.*campo);
    return colores;
}

void Estadio::aplicar_niebla_configurada(engine::Scene& escena) const {
    if (ui_manager == nullptr) return;
    if (const std::optional<double> niebla = ui_manager->niebla())
        escena.set_fog_density(static_cast<float>(*niebla));
}

std::optional<BaseColors> Estadio::set_tema_campo(std::string_view nombre) {
    if (!construido()) return std::nullopt;
    engine::Scene& escena = entorno_objs_.pasto->scene();
    const Tema tema = tema_de(nombre, custom_theme_colors_, consola_);
    preparar(entorno_objs_, sky_entity, escena);
    colorear(entorno_objs_, sky_entity, escena, tema);
    try {
        iluminar(entorno_objs_, sol_global, amb_global, tema.noche);
    } catch (const std::exception& e) {
        consola_(std::string("Error luces estadio entorno: ") + e.what());
    }
    try {
        aplicar_niebla_configurada(escena);
    } catch (const std::exception& e) {
        consola_(std::string("No se pudo cargar la densidad de niebla: ") + e.what());
    }
    // The engine's colours always carry their alpha, so nothing needs completing here.
    BaseColors base{escena.clear_color(), escena.fog_color(),
                    sky_entity ? sky_entity->color() : engine::color::white};
    entorno_objs_.base_colors = base;
    return base;
}

void Estadio::set_tema_personalizado(const std::map<std::string, std::string>& colores) {
    for (const auto& [clave, campo] : CLAVES_PERSONALIZADAS)
        if (auto it = colores.find(clave); it != colores.end()) custom_theme_colors_.*campo = it->second;
}

}  // namespace quorvex::scene::entorno
