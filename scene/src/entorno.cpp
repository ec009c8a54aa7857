// The stadium build: ground, bases and lines, plates and batter's boxes, the curved fence with its
// band, outline and logo slots, and the six light towers with their lamp heads and floodlights.
// Fills the stadium's table entorno_objs and puts the fence-logo images. Built once on the main thread;
// never recolours anything after the build (the field themes do) and never touches GL.
#include "quorvex/scene/entorno.hpp"
#include "entorno_internal.hpp"

#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/motivo_imagen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace quorvex::scene::entorno {

namespace {

using detail::hex;
using detail::pieza;
using engine::Vec3;

// --- ground ------------------------------------------------------------------------------------
constexpr float TILT_PLANO = 90.0f;  // built-in quad and disc turned face-up
constexpr float LADO_PASTO = 150.0f;
constexpr float DIAMETRO_INFIELD = 50.0f;
constexpr int SEGMENTOS_INFIELD = 64;
constexpr float Z_INFIELD = 16.0f;
constexpr float DIAMETRO_CIRCULO_PITCHER = 4.8f;
constexpr float DIAMETRO_CIRCULO_HOME = 7.9f;
constexpr int SEGMENTOS_CIRCULO = 32;
constexpr float Z_PITCHER = static_cast<float>(campo::DISTANCIA_PITCHER);
constexpr float ANCHO_LINEA = 0.15f;
constexpr float LARGO_LINEA_FOUL = 80.0f;
constexpr float CENTRO_LINEA_FOUL = 29.284f;
constexpr float GIRO_LINEA_FOUL = 45.0f;  // along the diagonals from home plate
constexpr float LADO_BASE = 0.4f;
constexpr float ANCHO_PLACA_PITCHER = 0.6f;
constexpr float FONDO_PLACA_PITCHER = 0.15f;
// Heights that keep the flat layers apart.
constexpr float Y_PASTO = -0.03f;
constexpr float Y_INFIELD = -0.02f;
constexpr float Y_CIRCULOS = -0.01f;
constexpr float Y_LINEAS = 0.002f;
constexpr float Y_BASES = 0.003f;
constexpr float Y_PLACA_PITCHER = 0.004f;
constexpr float Y_HOME = 0.005f;

constexpr engine::Color COLOR_PASTO = hex(0x2E5C31);
constexpr engine::Color COLOR_INFIELD = hex(0x8F653C);
constexpr engine::Color COLOR_CIRCULOS = hex(0x7A5230);
constexpr engine::Color COLOR_BASE_FOUL = {1.0f, 0.5f, 0.0f, 1.0f};

struct Base {
    const char* nombre;
    Vec3 centro;
    engine::Color color;
};
// First base is two squares across the first-base line: white on the fair side, orange on the foul side.
constexpr std::array<Base, 4> BASES = {{
    {"primera_base", {12.726f, Y_BASES, 13.114f}, engine::color::white},
    {"primera_base_foul", {13.114f, Y_BASES, 12.726f}, COLOR_BASE_FOUL},
    {"segunda_base", {0.0f, Y_BASES, 25.85f}, engine::color::white},
    {"tercera_base", {-12.726f, Y_BASES, 13.114f}, engine::color::white},
}};
constexpr float GIRO_BASES = 45.0f;

// Home plate in its own x-y plane (y becomes the stadium's z once it lies flat): the square part
// towards the pitcher, the point towards the catcher.
constexpr std::array<Vec3, 5> VERTICES_HOME = {{{-0.215f, 0.215f, 0.0f},
                                                {0.215f, 0.215f, 0.0f},
                                                {0.215f, 0.0f, 0.0f},
                                                {0.0f, -0.215f, 0.0f},
                                                {-0.215f, 0.0f, 0.0f}}};
constexpr std::array<std::array<std::uint32_t, 3>, 3> TRIANGULOS_HOME = {{{0, 4, 2}, {0, 2, 1}, {4, 3, 2}}};

// Batter's boxes: outlines of 1.2 m (x) by 2.0 m (z) around x = -1.1 and 1.1.
constexpr std::array<float, 2> CENTROS_CAJA_BATEO = {-1.1f, 1.1f};
constexpr float CAJA_MEDIO_ANCHO = 0.6f;
constexpr float CAJA_MEDIO_FONDO = 1.0f;
constexpr float CAJA_LARGO_X = 1.35f;
constexpr float CAJA_LARGO_Z = 2.15f;

// --- fence -------------------------------------------------------------------------------------
constexpr int SECCIONES_BARDA = 9;
constexpr float ANGULO_PRIMERA_SECCION = -40.0f;
constexpr float PASO_SECCIONES = 10.0f;
constexpr float RADIO_BARDA = 65.0f;
constexpr float ARCO_SECCION = 10.2f;  // degrees: neighbours overlap slightly
constexpr float ALTO_BARDA = 3.5f;
constexpr engine::Color COLOR_BARDA = hex(0x0B2410);
constexpr Vec3 ESCALA_BANDA = {1.0f, 0.04f, 1.0f};
constexpr Vec3 POSICION_BANDA = {0.0f, 0.48f, -0.01f};
constexpr engine::Color COLOR_BANDA = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr Vec3 ESCALA_CONTORNO = {1.0f, 1.0f, 0.01f};
constexpr Vec3 POSICION_CONTORNO = {0.0f, 0.0f, -0.015f};

constexpr std::array<float, 5> ANGULOS_LOGOS = {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f};
constexpr float RADIO_LOGOS = 64.9f;
constexpr float LADO_LOGO = 2.5f;
constexpr const char* LOGO_POR_DEFECTO = "logo ulvo.png";

// --- light towers --------------------------------------------------------------------------------
struct Torre {
    float angulo;
    float distancia;
    float giro;
    float alto_rack;
};
constexpr std::array<Torre, 6> TORRES = {{
    {-63.5f, 29.0f, -90.0f, 15.0f},
    {-30.0f, 68.0f, -30.0f, 15.0f},
    {-10.0f, 68.0f, -10.0f, 20.0f},
    {10.0f, 68.0f, 10.0f, 20.0f},
    {30.0f, 68.0f, 30.0f, 15.0f},
    {63.5f, 29.0f, 90.0f, 15.0f},
}};
constexpr const char* MODELO_POSTE = "assets/models/poste.glb";
constexpr float ESCALA_POSTE = 0.45f;
constexpr float INCLINACION_RACK = -15.0f;  // tilted upwards
constexpr Vec3 POSICION_FOCO_EN_RACK = {0.0f, -1.0f, -1.0f};

// Parts of the light-pole model, matched by lower-case name fragment, first rule winning.
enum class ParteModelo { FocosSop, Focos, Tubos, Poste, Otra };
struct ReglaParte {
    const char* fragmento;
    ParteModelo parte;
    const char* textura;
};
constexpr std::array<ReglaParte, 4> REGLAS_PARTES = {{
    {"focossop", ParteModelo::FocosSop, "assets/images/focossop.png"},
    {"focos", ParteModelo::Focos, "assets/images/focos.png"},
    {"tubos", ParteModelo::Tubos, "assets/images/tubos.png"},
    {"poste", ParteModelo::Poste, "assets/images/poste.png"},
}};

float radianes(float grados) { return grados * std::numbers::pi_v<float> / 180.0f; }

// (r sin a, y, r cos a): angle a from home plate's centre-field axis towards first base.
Vec3 en_circulo(float angulo, float radio, float y) {
    return {radio * std::sin(radianes(angulo)), y, radio * std::cos(radianes(angulo))};
}

// A built-in quad or disc lying face-up: first size along x, second along z (before the turn).
Entity& plano(const char* nombre, std::shared_ptr<const engine::Mesh> modelo, Vec3 centro, float ancho,
              float largo, float giro, engine::Color color) {
    return pieza(nullptr, nombre, std::move(modelo), centro, {TILT_PLANO, giro, 0.0f}, {ancho, largo, 1.0f},
                 color);
}

std::string en_minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return texto;
}

// The textures of the pole's parts, each found once per build (a miss prints one line, once).
class TexturasPoste {
public:
    std::shared_ptr<engine::Texture> de(std::size_t regla) {
        if (!buscada_[regla]) {
            buscada_[regla] = true;
            texturas_[regla] = engine::Texture::find(REGLAS_PARTES[regla].textura);
        }
        return texturas_[regla];
    }

private:
    std::array<bool, REGLAS_PARTES.size()> buscada_{};
    std::array<std::shared_ptr<engine::Texture>, REGLAS_PARTES.size()> texturas_{};
};

// Dresses the parts of one loaded pole: textures by the name rules, lamp heads into `focos`.
void vestir_poste(Entity& poste, TexturasPoste& texturas, std::vector<Handle<Entity>>& focos) {
    for (Entity* parte : poste.descendants()) {
        const std::string nombre = en_minusculas(parte->name());
        for (std::size_t r = 0; r < REGLAS_PARTES.size(); ++r) {
            if (nombre.find(REGLAS_PARTES[r].fragmento) == std::string::npos) continue;
            if (auto tex = texturas.de(r)) parte->set_texture(std::move(tex));
            if (REGLAS_PARTES[r].parte == ParteModelo::Focos) focos.emplace_back(parte);
            break;
        }
    }
}

void crear_suelo(EntornoObjs& entorno_objs) {
    const auto quad = engine::meshes::quad();
    entorno_objs.pasto =
        plano("pasto", quad, {0.0f, Y_PASTO, 0.0f}, LADO_PASTO, LADO_PASTO, 0.0f, COLOR_PASTO);
    entorno_objs.infield =
        plano("infield", engine::meshes::disc(SEGMENTOS_INFIELD), {0.0f, Y_INFIELD, Z_INFIELD},
              DIAMETRO_INFIELD, DIAMETRO_INFIELD, 0.0f, COLOR_INFIELD);
    plano("linea_foul_primera", quad, {CENTRO_LINEA_FOUL, Y_LINEAS, CENTRO_LINEA_FOUL}, ANCHO_LINEA,
          LARGO_LINEA_FOUL, GIRO_LINEA_FOUL, engine::color::white);
    plano("linea_foul_tercera", quad, {-CENTRO_LINEA_FOUL, Y_LINEAS, CENTRO_LINEA_FOUL}, ANCHO_LINEA,
          LARGO_LINEA_FOUL, -GIRO_LINEA_FOUL, engine::color::white);
    for (const Base& b : BASES) plano(b.nombre, quad, b.centro, LADO_BASE, LADO_BASE, GIRO_BASES, b.color);
    const auto circulo = engine::meshes::disc(SEGMENTOS_CIRCULO);
    entorno_objs.pitcher_circle =
        plano("pitcher_circle", circulo, {0.0f, Y_CIRCULOS, Z_PITCHER}, DIAMETRO_CIRCULO_PITCHER,
              DIAMETRO_CIRCULO_PITCHER, 0.0f, COLOR_CIRCULOS);
    plano("placa_pitcher", quad, {0.0f, Y_PLACA_PITCHER, Z_PITCHER}, ANCHO_PLACA_PITCHER, FONDO_PLACA_PITCHER,
          0.0f, engine::color::white);
    entorno_objs.home_circle = plano("home_circle", circulo, {0.0f, Y_CIRCULOS, 0.0f}, DIAMETRO_CIRCULO_HOME,
                                     DIAMETRO_CIRCULO_HOME, 0.0f, COLOR_CIRCULOS);
}

void crear_barda(EntornoObjs& entorno_objs) {
    const auto quad = engine::meshes::quad();
    const float ancho = RADIO_BARDA * radianes(ARCO_SECCION);
    for (int i = 0; i < SECCIONES_BARDA; ++i) {
        const float a = ANGULO_PRIMERA_SECCION + PASO_SECCIONES * static_cast<float>(i);
        Entity& panel = pieza(nullptr, "barda", quad, en_circulo(a, RADIO_BARDA, ALTO_BARDA / 2.0f),
                              {0.0f, a, 0.0f}, {ancho, ALTO_BARDA, 1.0f}, COLOR_BARDA);
        Entity& banda = pieza(&panel, "barda_banda", quad, POSICION_BANDA, {}, ESCALA_BANDA, COLOR_BANDA);
        Entity& contorno = pieza(&panel, "barda_contorno", engine::meshes::wireframe_cube(),
                                 POSICION_CONTORNO, {}, ESCALA_CONTORNO, engine::color::white);
        contorno.set_visible(false);
        entorno_objs.bardas.push_back({panel, banda, contorno});
    }
}

void crear_logos(EntornoObjs& entorno_objs) {
    const auto logo = engine::Texture::find(LOGO_POR_DEFECTO);
    for (float a : ANGULOS_LOGOS) {
        Entity& slot = pieza(nullptr, "logo_barda", engine::meshes::quad(),
                             en_circulo(a, RADIO_LOGOS, ALTO_BARDA / 2.0f), {0.0f, a, 0.0f},
                             {LADO_LOGO, LADO_LOGO, 1.0f}, engine::color::white);
        slot.set_double_sided(true);
        if (logo) slot.set_texture(logo);
        entorno_objs.logo_barda.emplace_back(slot);
    }
}

void crear_torres(EntornoObjs& entorno_objs) {
    TexturasPoste texturas;
    bool modelo_disponible = true;  // a missing model is reported once, not once per tower
    for (const Torre& t : TORRES) {
        Entity& poste = pieza(nullptr, "poste", nullptr, en_circulo(t.angulo, t.distancia, 0.0f),
                              {0.0f, t.giro, 0.0f}, Vec3(ESCALA_POSTE), engine::color::white);
        if (modelo_disponible) modelo_disponible = poste.set_model(MODELO_POSTE);
        if (modelo_disponible) vestir_poste(poste, texturas, entorno_objs.focos);
        Entity& rack = pieza(nullptr, "rack_luces", nullptr, en_circulo(t.angulo, t.distancia, t.alto_rack),
                             {INCLINACION_RACK, t.giro, 0.0f}, Vec3(1.0f), engine::color::white);
        auto& luz = engine::spawn<engine::PointLight>(&rack);
        luz.set_name("luz_estadio");
        luz.set_position(POSICION_FOCO_EN_RACK);
        luz.set_color(engine::color::black);
        entorno_objs.luces_estadio.emplace_back(luz);
    }
}

void crear_home_y_cajas() {
    Entity& home = pieza(nullptr, "home_plate", engine::Mesh::from_lists(VERTICES_HOME, TRIANGULOS_HOME),
                         {0.0f, Y_HOME, 0.0f}, {TILT_PLANO, 0.0f, 0.0f}, Vec3(1.0f), engine::color::white);
    home.set_double_sided(true);
    const auto quad = engine::meshes::quad();
    for (float cx : CENTROS_CAJA_BATEO) {
        for (float z : {CAJA_MEDIO_FONDO, -CAJA_MEDIO_FONDO})
            plano("caja_bateo", quad, {cx, Y_HOME, z}, CAJA_LARGO_X, ANCHO_LINEA, 0.0f, engine::color::white);
        for (float x : {cx - CAJA_MEDIO_ANCHO, cx + CAJA_MEDIO_ANCHO})
            plano("caja_bateo", quad, {x, Y_HOME, 0.0f}, ANCHO_LINEA, CAJA_LARGO_Z, 0.0f,
                  engine::color::white);
    }
}

}  // namespace

Entity& detail::pieza(Entity* padre, const char* nombre, std::shared_ptr<const engine::Mesh> modelo,
                      Vec3 posicion, Vec3 rotacion, Vec3 escala, engine::Color color) {
    Entity& e = engine::spawn<Entity>(padre);
    e.set_name(nombre);
    e.set_model(std::move(modelo));
    e.set_position(posicion);
    e.set_rotation(rotacion);
    e.set_scale(escala);
    e.set_color(color);
    return e;
}

bool Estadio::construido() const { return !entorno_objs_.empty() && static_cast<bool>(entorno_objs_.pasto); }

Entity& Estadio::crear_entorno(engine::Sky* sky_ref) {
    if (construido() && obj_zona) return *obj_zona;  // built once
    // A stadium of a scene that has gone is forgotten; its handles are all empty.
    entorno_objs_ = EntornoObjs{};
    crear_suelo(entorno_objs_);
    crear_barda(entorno_objs_);
    crear_logos(entorno_objs_);
    crear_torres(entorno_objs_);
    crear_home_y_cajas();
    Entity& marco = crear_zona();
    sky_entity = sky_ref;
    engine::Scene& escena = marco.scene();
    sol_global = escena.first_of<engine::DirectionalLight>();
    amb_global = escena.first_of<engine::AmbientLight>();
    return marco;
}

void Estadio::set_logo_barda(const std::string& ruta_textura, std::optional<int> index) {
    if (!construido() || entorno_objs_.logo_barda.empty()) return;
    // A path of an existing file is read as it is; anything else is a name for the asset lookup,
    // whose miss it reports itself and which leaves every slot as it was.
    const std::optional<std::filesystem::path> archivo =
        engine::Assets::instance().file_or_find(ruta_textura);
    if (!archivo) return;
    std::shared_ptr<engine::Texture> textura;
    try {
        textura = engine::Texture::load_file(*archivo);
    } catch (const std::exception& e) {
        consola_("Error cargando logo de barda: " + motivo_imagen(e));
        return;
    }
    auto& slots = entorno_objs_.logo_barda;
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < slots.size()) {
        if (auto& slot = slots[static_cast<std::size_t>(*index)]) slot->set_texture(textura);
        return;
    }
    for (auto& slot : slots)
        if (slot) slot->set_texture(textura);
}

}  // namespace quorvex::scene::entorno
