// Helpers for the stadium module's tests: a headless application with a stadium object of its own
// and the console captured, a stand-in interface manager with its configuration table, a temporary asset
// folder (with a light-pole model of named parts and small part textures) and frame stepping.
// Test code only; never linked into the program.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/interfaz.hpp"
#include "scene_test_access.hpp"

namespace quorvex::scene::testing_stadium {

// Each component within `tol`.
inline void expect_color(engine::Color got, engine::Color want, float tol = 1e-5f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

// The interface manager as the stadium sees it: the operator's fog density, or a failure to give it.
class FakeInterfaz : public InterfazManagerBase {
public:
    std::optional<double> densidad;
    std::string falla;  // not empty: niebla() throws std::runtime_error with it
    void proponer_pitcheo(float, float, bool) override {}
    std::optional<double> niebla() const override {
        if (!falla.empty()) throw std::runtime_error(falla);
        return densidad;
    }
};

// The colour (0..255) each part texture of the test pole model carries, by file name.
struct TexturaParte {
    const char* archivo;
    unsigned char rgb[3];
};
inline constexpr TexturaParte TEXTURAS_POSTE[] = {
    {"focossop.png", {10, 20, 30}},
    {"focos.png", {40, 50, 60}},
    {"tubos.png", {70, 80, 90}},
    {"poste.png", {100, 110, 120}},
};

// Part names of the test pole: one per matching rule, a lamp head whose name also holds "poste",
// a part no rule matches. Two lamp heads per pole.
inline const std::vector<std::string> PARTES_POSTE = {"Poste_Base", "Tubos",         "FocosSop_Rack",
                                                      "Focos_A",    "POSTE_FOCOS_B", "Escalera"};

// Writes a binary glTF model of nodes with the given names (all below one root node named
// "Torre") to `path`.
void escribir_modelo(const std::filesystem::path& path, const std::vector<std::string>& nombres_partes);
// Writes a w x h picture of one colour that the image reader takes whatever the file's name says.
void escribir_imagen(const std::filesystem::path& path, int w, int h, const unsigned char rgb[3]);

class EstadioTest : public ::testing::Test {
protected:
    EstadioTest();
    ~EstadioTest() override;

    // Sky dome, sun and ambient light (as the start-up makes them, each optional), then the stadium.
    engine::Entity& construir(bool con_cielo = true, bool con_sol = true, bool con_ambiente = true);
    // Points the asset lookup at this test's own folder (restored when the test ends).
    void usar_assets_de_prueba();
    // Writes assets/models/poste.glb with these part names and the four part textures below the
    // test's asset folder.
    void escribir_poste(const std::vector<std::string>& nombres_partes);
    // Steps whole frames of 1/60 s until `segundos` have passed since the test began.
    void avanzar_hasta(double segundos);
    // Living entities of the scene with exactly this name, in creation order.
    std::vector<engine::Entity*> por_nombre(std::string_view nombre) const;
    std::string consola_texto() const { return consola_.str(); }

    // What the stadium keeps to itself.
    using Access = entorno::EstadioTestAccess;
    const engine::Handle<engine::Entity>& obj_zona() const { return Access::obj_zona(estadio); }
    const std::vector<engine::Handle<engine::Entity>>& obj_cuadros() const {
        return Access::obj_cuadros(estadio);
    }
    const engine::Handle<engine::Entity>& obj_fondo_zona() const { return Access::obj_fondo_zona(estadio); }

    engine::Application app{{.headless = true}};
    entorno::Estadio estadio{[this](std::string_view line) { consola_ << line << '\n'; }};
    engine::Sky* cielo = nullptr;
    engine::DirectionalLight* sol = nullptr;
    engine::AmbientLight* ambiente = nullptr;
    std::filesystem::path carpeta;  // removed when the test ends

private:
    std::ostringstream consola_;
    int frames_ = 0;
};

}  // namespace quorvex::scene::testing_stadium
