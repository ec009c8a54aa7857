// The stadium build: the module state before and after crear_entorno, the entorno_objs table, the
// places, sizes, turns and colours of the field, fence, logos and light towers, the name rules for
// the light-pole model's parts, and the fence-logo slots of set_logo_barda.
#include "picture_bytes.hpp"
#include "stadium_fixture.hpp"

#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/entorno.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

using namespace quorvex;
using namespace quorvex::scene;
using engine::Color;
using engine::Vec3;
using engine::color::from_hex;
using testing_stadium::expect_color;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
float rad(float grados) { return grados * PI / 180.0f; }
Vec3 en_circulo(float a, float r, float y) { return {r * std::sin(rad(a)), y, r * std::cos(rad(a))}; }

void expect_near(Vec3 got, Vec3 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
// A world point of an entity's model given in the model's own units.
Vec3 punto(const engine::Entity& e, Vec3 local) { return Vec3(e.world_matrix() * engine::Vec4(local, 1.0f)); }

// The colour (0..255) of a slot's picture, or -1 components when it has none.
std::array<int, 3> color_textura(const engine::Entity& e) {
    if (!e.texture()) return {-1, -1, -1};
    const auto t = e.texture()->texel(0, 0);
    return {t[0], t[1], t[2]};
}

using EstadioTest = testing_stadium::EstadioTest;

}  // namespace

TEST_F(EstadioTest, NothingExistsBeforeTheBuild) {
    EXPECT_TRUE(estadio.entorno_objs().empty());
    EXPECT_FALSE(Access::sky_entity(estadio));
    EXPECT_FALSE(Access::sol_global(estadio));
    EXPECT_FALSE(Access::amb_global(estadio));
    EXPECT_FALSE(obj_zona());
    const unsigned char rojo[3] = {200, 0, 0};
    testing_stadium::escribir_imagen(carpeta / "logo.png", 1, 1, rojo);
    estadio.set_logo_barda((carpeta / "logo.png").string(), 2);
    estadio.set_logo_barda((carpeta / "logo.png").string());
    EXPECT_TRUE(estadio.entorno_objs().logo_barda.empty());
    EXPECT_EQ(consola_texto(), "");
}

TEST_F(EstadioTest, TableKeysCountsAndTakenLights) {
    usar_assets_de_prueba();
    escribir_poste(testing_stadium::PARTES_POSTE);
    auto& segundo_sol = engine::spawn<engine::DirectionalLight>();  // made before the start-up's sun
    engine::Entity& devuelto = construir();
    engine::spawn<engine::AmbientLight>();  // too late to be taken
    const auto& o = estadio.entorno_objs();
    EXPECT_FALSE(o.empty());
    EXPECT_EQ(&devuelto, obj_zona().get());
    EXPECT_EQ(Access::sky_entity(estadio).get(), cielo);
    EXPECT_EQ(Access::sol_global(estadio).get(), &segundo_sol);  // the first one in creation order
    EXPECT_EQ(Access::amb_global(estadio).get(), ambiente);
    for (const auto* h : {&o.pasto, &o.infield, &o.pitcher_circle, &o.home_circle}) EXPECT_TRUE(*h);
    ASSERT_EQ(o.bardas.size(), 9u);
    for (const auto& s : o.bardas) {
        ASSERT_TRUE(s.panel && s.banda && s.contorno);
        EXPECT_EQ(s.banda->parent(), s.panel.get());
        EXPECT_EQ(s.contorno->parent(), s.panel.get());
    }
    EXPECT_EQ(o.logo_barda.size(), 5u);
    ASSERT_EQ(o.luces_estadio.size(), 6u);
    for (const auto& l : o.luces_estadio) expect_color(l->color(), {0, 0, 0, 1});  // off
    EXPECT_EQ(o.focos.size(), 12u);  // two lamp heads on each of six poles
    EXPECT_FALSE(o.base_colors.has_value());
    // A second call builds nothing more.
    const auto entidades = app.scene().entity_count();
    EXPECT_EQ(&estadio.crear_entorno(cielo), &devuelto);
    EXPECT_EQ(app.scene().entity_count(), entidades);
}

TEST_F(EstadioTest, GroundPlacesSizesTurnsAndColours) {
    construir();
    struct Plano {
        const char* nombre;
        Vec3 centro;
        float ancho, largo, giro;
        const char* color;
        std::shared_ptr<const engine::Mesh> modelo;
    };
    const auto quad = engine::meshes::quad();
    const Plano planos[] = {
        {"pasto", {0, -0.03f, 0}, 150, 150, 0, "#2E5C31", quad},
        {"infield", {0, -0.02f, 16}, 50, 50, 0, "#8F653C", engine::meshes::disc(64)},
        {"linea_foul_primera", {29.284f, 0.002f, 29.284f}, 0.15f, 80, 45, "#FFFFFF", quad},
        {"linea_foul_tercera", {-29.284f, 0.002f, 29.284f}, 0.15f, 80, -45, "#FFFFFF", quad},
        {"primera_base", {12.726f, 0.003f, 13.114f}, 0.4f, 0.4f, 45, "#FFFFFF", quad},
        {"primera_base_foul", {13.114f, 0.003f, 12.726f}, 0.4f, 0.4f, 45, "#FF8000", quad},
        {"segunda_base", {0, 0.003f, 25.85f}, 0.4f, 0.4f, 45, "#FFFFFF", quad},
        {"tercera_base", {-12.726f, 0.003f, 13.114f}, 0.4f, 0.4f, 45, "#FFFFFF", quad},
        {"pitcher_circle", {0, -0.01f, 14.02f}, 4.8f, 4.8f, 0, "#7A5230", engine::meshes::disc(32)},
        {"placa_pitcher", {0, 0.004f, 14.02f}, 0.6f, 0.15f, 0, "#FFFFFF", quad},
        {"home_circle", {0, -0.01f, 0}, 7.9f, 7.9f, 0, "#7A5230", engine::meshes::disc(32)},
    };
    for (const Plano& p : planos) {
        SCOPED_TRACE(p.nombre);
        const auto encontrados = por_nombre(p.nombre);
        ASSERT_EQ(encontrados.size(), 1u);
        const engine::Entity& e = *encontrados[0];
        EXPECT_EQ(e.model(), p.modelo);
        expect_near(e.world_position(), p.centro, 1e-5f);
        EXPECT_EQ(e.rotation(), Vec3(90, p.giro, 0));  // lying face-up, turned
        EXPECT_NEAR(e.scale().x, p.ancho, 1e-5f);
        EXPECT_NEAR(e.scale().y, p.largo, 1e-5f);
        Color c = from_hex(p.color);
        if (std::string_view(p.nombre) == "primera_base_foul") c = {1, 0.5f, 0, 1};
        expect_color(e.color(), c);
        // Face-up: the model's front (-z) looks at the sky.
        const Vec3 arriba = punto(e, {0, 0, -1}) - e.world_position();
        EXPECT_GT(arriba.y, 0.99f);
    }
    // The foul lines run along their diagonals from about 1.4 m to about 81.4 m from home plate.
    const auto& linea = *por_nombre("linea_foul_primera")[0];
    const Vec3 cerca = punto(linea, {0, -0.5f, 0}), lejos = punto(linea, {0, 0.5f, 0});
    EXPECT_NEAR(cerca.x, cerca.z, 1e-3f);
    EXPECT_NEAR(std::hypot(cerca.x, cerca.z), 1.414f, 0.01f);
    EXPECT_NEAR(std::hypot(lejos.x, lejos.z), 81.414f, 0.01f);

    // Home plate: the square part towards the pitcher, the point towards the catcher.
    const auto& home = *por_nombre("home_plate")[0];
    EXPECT_TRUE(home.double_sided());
    ASSERT_TRUE(home.model());
    EXPECT_EQ(home.model()->indices().size(), 9u);
    expect_near(punto(home, {0, -0.215f, 0}), {0, 0.005f, -0.215f}, 1e-5f);
    expect_near(punto(home, {0.215f, 0.215f, 0}), {0.215f, 0.005f, 0.215f}, 1e-5f);

    // Batter's boxes: outlines of 1.2 x 2.0 m around x = -1.1 and 1.1, lines 0.15 m wide.
    const auto cajas = por_nombre("caja_bateo");
    ASSERT_EQ(cajas.size(), 8u);
    const float lados[8][4] = {// x, z, length along x, length along z
                               {-1.1f, 1, 1.35f, 0.15f}, {-1.1f, -1, 1.35f, 0.15f}, {-1.7f, 0, 0.15f, 2.15f},
                               {-0.5f, 0, 0.15f, 2.15f}, {1.1f, 1, 1.35f, 0.15f},   {1.1f, -1, 1.35f, 0.15f},
                               {0.5f, 0, 0.15f, 2.15f},  {1.7f, 0, 0.15f, 2.15f}};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expect_near(cajas[i]->world_position(), {lados[i][0], 0.005f, lados[i][1]}, 1e-5f);
        EXPECT_NEAR(cajas[i]->scale().x, lados[i][2], 1e-6f);
        EXPECT_NEAR(cajas[i]->scale().y, lados[i][3], 1e-6f);
        EXPECT_EQ(cajas[i]->rotation(), Vec3(90, 0, 0));
    }
}

TEST_F(EstadioTest, FenceAndLogoSlotsFaceHomePlate) {
    construir();
    const auto& o = estadio.entorno_objs();
    const float ancho = 65.0f * rad(10.2f);
    for (int i = 0; i < 9; ++i) {
        const float a = -40.0f + 10.0f * static_cast<float>(i);
        SCOPED_TRACE(a);
        const auto& s = o.bardas[static_cast<std::size_t>(i)];
        expect_near(s.panel->world_position(), en_circulo(a, 65, 1.75f));
        EXPECT_NEAR(s.panel->rotation().y, a, 1e-5f);
        EXPECT_NEAR(s.panel->scale().x, ancho, 1e-4f);
        EXPECT_NEAR(s.panel->scale().y, 3.5f, 1e-6f);
        EXPECT_FALSE(s.panel->double_sided());
        expect_color(s.panel->color(), from_hex("#0B2410"));
        // The front (-z) of the panel looks at home plate.
        const Vec3 frente = glm::normalize(punto(*s.panel, {0, 0, -1}) - s.panel->world_position());
        const Vec3 hacia_home =
            glm::normalize(-Vec3(s.panel->world_position().x, 0, s.panel->world_position().z));
        EXPECT_GT(glm::dot(frente, hacia_home), 0.9999f);
        // The band: full width, 0.14 m high, its top edge at the top of the fence, just in front.
        EXPECT_NEAR(punto(*s.banda, {0, 0.5f, 0}).y, 3.5f, 1e-4f);
        EXPECT_NEAR(punto(*s.banda, {0, 0.5f, 0}).y - punto(*s.banda, {0, -0.5f, 0}).y, 0.14f, 1e-4f);
        EXPECT_NEAR(glm::length(punto(*s.banda, {0.5f, 0, 0}) - punto(*s.banda, {-0.5f, 0, 0})), ancho,
                    1e-3f);
        EXPECT_NEAR(std::hypot(s.banda->world_position().x, s.banda->world_position().z), 64.99f, 1e-4f);
        expect_color(s.banda->color(), {1, 1, 0, 1});
        EXPECT_TRUE(s.banda->visible());
        EXPECT_EQ(s.contorno->model(), engine::meshes::wireframe_cube());
        EXPECT_FALSE(s.contorno->visible());
        expect_color(s.contorno->color(), {1, 1, 1, 1});
    }
    const float angulos[5] = {-30, -15, 0, 15, 30};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& l = *o.logo_barda[static_cast<std::size_t>(k)];
        expect_near(l.world_position(), en_circulo(angulos[k], 64.9f, 1.75f));
        EXPECT_NEAR(l.rotation().y, angulos[k], 1e-5f);
        EXPECT_NEAR(l.scale().x, 2.5f, 1e-6f);
        EXPECT_NEAR(l.scale().y, 2.5f, 1e-6f);
        EXPECT_TRUE(l.double_sided());
        EXPECT_FALSE(l.texture());  // no "logo ulvo.png" here: a white quad
        expect_color(l.color(), {1, 1, 1, 1});
    }
}

TEST_F(EstadioTest, LightTowersAndTheirFloodlights) {
    construir();
    struct Torre {
        float a, d, giro, h;
    };
    const Torre torres[6] = {{-63.5f, 29, -90, 15}, {-30, 68, -30, 15}, {-10, 68, -10, 20},
                             {10, 68, 10, 20},      {30, 68, 30, 15},   {63.5f, 29, 90, 15}};
    const auto postes = por_nombre("poste");
    ASSERT_EQ(postes.size(), 6u);
    // Rack tilted 15 degrees up: the light's offset (0, -1, -1) becomes 1.2247 m down and
    // 0.7071 m back along the rack's turned -z.
    const float abajo = std::cos(rad(15)) + std::sin(rad(15));
    const float atras = std::cos(rad(15)) - std::sin(rad(15));
    for (int i = 0; i < 6; ++i) {
        const Torre& t = torres[i];
        SCOPED_TRACE(i + 1);
        const auto& poste = *postes[static_cast<std::size_t>(i)];
        expect_near(poste.world_position(), en_circulo(t.a, t.d, 0));
        EXPECT_NEAR(poste.rotation().y, t.giro, 1e-5f);
        EXPECT_NEAR(poste.scale().x, 0.45f, 1e-6f);
        const auto& luz = *estadio.entorno_objs().luces_estadio[static_cast<std::size_t>(i)];
        const auto& rack = *luz.parent();
        expect_near(rack.world_position(), en_circulo(t.a, t.d, t.h));
        EXPECT_EQ(rack.rotation(), Vec3(-15, t.giro, 0));
        const Vec3 esperado = en_circulo(t.a, t.d, t.h) +
                              Vec3(-atras * std::sin(rad(t.giro)), -abajo, -atras * std::cos(rad(t.giro)));
        expect_near(luz.world_position(), esperado);
    }
}

TEST_F(EstadioTest, PolePartsAreMatchedByNameFirstRuleWinning) {
    usar_assets_de_prueba();
    escribir_poste(testing_stadium::PARTES_POSTE);
    construir();
    const std::array<int, 3> focossop = {10, 20, 30}, focos = {40, 50, 60}, tubos = {70, 80, 90},
                             poste = {100, 110, 120}, ninguna = {-1, -1, -1};
    const std::pair<const char*, std::array<int, 3>> partes[] = {
        {"Poste_Base", poste}, {"Tubos", tubos},         {"FocosSop_Rack", focossop},
        {"Focos_A", focos},    {"POSTE_FOCOS_B", focos},  // "focos" comes before "poste"
        {"Escalera", ninguna},
    };
    const auto postes = por_nombre("poste");
    ASSERT_EQ(postes.size(), 6u);
    std::size_t siguiente_foco = 0;
    for (const auto* p : postes) {
        for (const auto& [nombre, color] : partes) {
            SCOPED_TRACE(nombre);
            const engine::Entity* parte = p->find(nombre);
            ASSERT_NE(parte, nullptr);
            EXPECT_EQ(color_textura(*parte), color);
        }
        // The lamp heads of each pole, in pole order.
        ASSERT_LE(siguiente_foco + 2, estadio.entorno_objs().focos.size());
        EXPECT_EQ(estadio.entorno_objs().focos[siguiente_foco++].get(), p->find("Focos_A"));
        EXPECT_EQ(estadio.entorno_objs().focos[siguiente_foco++].get(), p->find("POSTE_FOCOS_B"));
    }
    EXPECT_EQ(siguiente_foco, estadio.entorno_objs().focos.size());
}

TEST_F(EstadioTest, MissingPoleModelLeavesEmptyPolesAndTheBuildGoesOn) {
    usar_assets_de_prueba();  // an empty folder: no model, no textures, no default logo
    construir();
    for (const auto* p : por_nombre("poste")) {
        EXPECT_TRUE(p->children().empty());
        EXPECT_FALSE(p->model());
    }
    EXPECT_TRUE(estadio.entorno_objs().focos.empty());
    EXPECT_EQ(estadio.entorno_objs().luces_estadio.size(), 6u);
    EXPECT_TRUE(obj_zona());
    EXPECT_TRUE(estadio.set_tema_campo("Oscuro").has_value());  // night lighting without lamp heads
}

TEST_F(EstadioTest, LogoSlots) {
    usar_assets_de_prueba();
    const unsigned char ulvo[3] = {1, 2, 3};
    testing_stadium::escribir_imagen(carpeta / "imagenes" / "logo ulvo.png", 2, 2, ulvo);
    construir();
    const auto& slots = estadio.entorno_objs().logo_barda;
    auto colores = [&] {
        std::vector<std::array<int, 3>> out;
        for (const auto& s : slots) out.push_back(color_textura(*s));
        return out;
    };
    using Colores = std::vector<std::array<int, 3>>;
    const Colores por_defecto(5, {1, 2, 3});
    EXPECT_EQ(colores(), por_defecto);  // the default logo, by name

    struct Caso {
        std::optional<int> index;
        std::vector<bool> cambia;
    };
    const Caso casos[] = {
        {2, {false, false, true, false, false}},
        {0, {true, false, false, false, false}},
        {7, {true, true, true, true, true}},
        {-1, {true, true, true, true, true}},
        {std::nullopt, {true, true, true, true, true}},
    };
    unsigned char valor = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.index ? std::to_string(*c.index) : "none");
        const unsigned char rgb[3] = {valor, valor, valor};
        const auto archivo = carpeta / ("logo_" + std::to_string(valor) + ".png");
        testing_stadium::escribir_imagen(archivo, 1, 1, rgb);  // a path of an existing file
        const auto antes = colores();
        estadio.set_logo_barda(archivo.string(), c.index);
        const auto despues = colores();
        const std::array<int, 3> nuevo = {valor, valor, valor};
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(despues[k], c.cambia[k] ? nuevo : antes[k]) << k;
        valor += 10;
    }

    // A bare file name is looked up below the program's folder.
    const unsigned char azul[3] = {0, 0, 250};
    testing_stadium::escribir_imagen(carpeta / "a" / "b" / "mi_logo.png", 1, 1, azul);
    estadio.set_logo_barda("mi_logo.png", 4);
    EXPECT_EQ(colores()[4], (std::array<int, 3>{0, 0, 250}));

    // A name found nowhere, and a file that is no image, leave every slot as it was.
    const auto antes = colores();
    estadio.set_logo_barda("no_existe_en_ningun_sitio.png");
    EXPECT_EQ(colores(), antes);
    EXPECT_EQ(consola_texto(), "");
    const auto roto = carpeta / "roto.png";
    std::ofstream(roto) << "no es una imagen";
    estadio.set_logo_barda(roto.string());
    EXPECT_EQ(colores(), antes);
    EXPECT_EQ(consola_texto().rfind("Error cargando logo de barda: ", 0), 0u) << consola_texto();

    // A picture larger than a texture holds is refused from its header, which is all the file has,
    // with the logo's line, and leaves the slots as they were.
    const auto enorme = carpeta / "enorme.png";
    std::ofstream(enorme) << "P6\n16385 16385\n255\n";
    const std::size_t escrito = consola_texto().size();
    estadio.set_logo_barda(enorme.string(), 1);
    EXPECT_EQ(colores(), antes);
    EXPECT_EQ(consola_texto().substr(escrito),
              "Error cargando logo de barda: Imagen demasiado grande: " + enorme.string() +
                  " (16385 x 16385 píxeles, máximo 8192 por lado)\n");
    // So is one of a small size whose decoding asks for far more than that size needs: a TIFF of
    // 16 x 16 in a tile of 16384 x 16368.
    const auto azulejo = carpeta / "azulejo.tif";
    std::ofstream(azulejo, std::ios::binary) << test_support::tiff_of_tiles(16, 16, 16384, 16368);
    const std::size_t antes_azulejo = consola_texto().size();
    estadio.set_logo_barda(azulejo.string(), 1);
    EXPECT_EQ(colores(), antes);
    EXPECT_EQ(consola_texto().substr(antes_azulejo),
              "Error cargando logo de barda: Imagen demasiado costosa de leer: " + azulejo.string() +
                  " (16 x 16 píxeles, más de 64 MB de memoria)\n");
}
