// The time of day's plain data: the hour keyframes built from the field theme's base colours, the
// tints, the sun's aim across the day and night, and when the floodlights burn.
#include "panel_hora.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hd = quorvex::interface::panel_hora;
using quorvex::engine::Color;
using quorvex::engine::Vec3;

namespace {

constexpr float EPS = 1e-5f;

Color rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
Color c255(float r, float g, float b) { return rgb(r / 255.0f, g / 255.0f, b / 255.0f); }

void expect_color(const Color& got, const Color& want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], EPS) << what << " component " << i;
}

// "Clásico": the sky dome untinted (white) and the fog #B4D2E6.
const Color SKY = rgb(1, 1, 1);
const Color FOG = c255(180, 210, 230);

}  // namespace

TEST(PanelHora, Tints) {
    expect_color(hd::tinte_noche(rgb(1, 0.5f, 0.2f)), rgb(0.1f, 0.05f, 0.03f), "night");
    // The twilight red is limited to 1.
    expect_color(hd::tinte_crepusculo(rgb(1, 0.5f, 0.2f)), rgb(1.0f, 0.25f, 0.08f), "twilight");
    expect_color(hd::tinte_crepusculo(rgb(0.5f, 1, 1)), rgb(0.6f, 0.5f, 0.4f), "twilight");
    // Alpha is always 1.
    EXPECT_EQ(hd::tinte_noche(Color{1, 1, 1, 0.2f}).a, 1.0f);
}

TEST(PanelHora, HourTableUnderClasico) {
    const Color night_sky = rgb(0.1f, 0.1f, 0.15f);
    const Color night_fog = hd::tinte_noche(FOG);
    const Color dusk_sky = rgb(1.0f, 0.5f, 0.4f);
    const Color dusk_fog = hd::tinte_crepusculo(FOG);
    const Color moon = rgb(0.7f, 0.7f, 0.8f);
    const Color night_amb = c255(25, 35, 60);
    const Color dusk_amb = c255(100, 80, 80);
    struct Case {
        float hour;
        Color sky, fog, sun, ambient;
    };
    const Case cases[] = {
        {0.0f, night_sky, night_fog, moon, night_amb},
        {5.5f, night_sky, night_fog, moon, night_amb},
        {6.0f, dusk_sky, dusk_fog, c255(255, 200, 150), dusk_amb},
        {12.0f, SKY, FOG, rgb(1, 1, 1), c255(150, 150, 150)},
        {18.0f, dusk_sky, dusk_fog, c255(255, 150, 100), dusk_amb},
        // Halfway from dusk to night.
        {18.25f, (dusk_sky + night_sky) * 0.5f, (dusk_fog + night_fog) * 0.5f,
         (c255(255, 150, 100) + moon) * 0.5f, (dusk_amb + night_amb) * 0.5f},
        {24.0f, night_sky, night_fog, moon, night_amb},
        // Halfway from the 5.5 h keyframe to the 6 h one.
        {5.75f, (night_sky + dusk_sky) * 0.5f, (night_fog + dusk_fog) * 0.5f,
         (moon + c255(255, 200, 150)) * 0.5f, (night_amb + dusk_amb) * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const hd::ColoresHora got = hd::colores_hora(c.hour, SKY, FOG);
        expect_color(got.cielo, c.sky, "sky");
        expect_color(got.niebla, c.fog, "fog");
        expect_color(got.sol, c.sun, "sun");
        expect_color(got.ambiente, c.ambient, "ambient");
    }
}

TEST(PanelHora, BaseColoursShapeTheCurveAndAlphaIsOne) {
    // "Personalizado" hands the custom sky as both bases, so sky and fog follow one curve.
    const Color cielo = Color{0.2f, 0.4f, 0.6f, 0.5f};
    for (float h : {0.0f, 6.0f, 6.5f, 12.0f, 18.0f, 21.0f}) {
        const hd::ColoresHora got = hd::colores_hora(h, cielo, cielo);
        expect_color(got.cielo, got.niebla, "same curve");
        EXPECT_EQ(got.cielo.a, 1.0f);
    }
    expect_color(hd::colores_hora(12.0f, cielo, cielo).cielo, rgb(0.2f, 0.4f, 0.6f), "day");
}

TEST(PanelHora, HourOutsideTheDayIsNightOfTheBaseSkyForAllFour) {
    const Color night = hd::tinte_noche(hd::CIELO_BASE_DEFECTO);
    for (float h : {-1.0f, 24.5f, 100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const hd::ColoresHora got = hd::colores_hora(h, hd::CIELO_BASE_DEFECTO, hd::NIEBLA_BASE_DEFECTO);
        for (const Color& c : {got.cielo, got.niebla, got.sol, got.ambiente}) expect_color(c, night, "night");
    }
}

TEST(PanelHora, SunSweepsTheSameArcByDayAndByNight) {
    const float s = std::sqrt(0.5f);
    struct Case {
        float hour;
        float angle;
        Vec3 dir;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {0, -1, -0.5f}},    {3.0f, 45.0f, {s, -s, -0.5f}},    {6.0f, -90.0f, {-1, 0, -0.5f}},
        {9.0f, -45.0f, {-s, -s, -0.5f}}, {12.0f, 0.0f, {0, -1, -0.5f}},    {15.0f, 45.0f, {s, -s, -0.5f}},
        {18.0f, 90.0f, {1, 0, -0.5f}},   {21.0f, -45.0f, {-s, -s, -0.5f}}, {24.0f, 0.0f, {0, -1, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_NEAR(hd::angulo_sol(c.hour), c.angle, 1e-4f);
        const Vec3 d = hd::direccion_sol(c.hour);
        EXPECT_NEAR(d.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(d.y, c.dir.y, 1e-5f);
        EXPECT_NEAR(d.z, c.dir.z, 1e-6f);
    }
    // The jumps at dawn and dusk: from one horizon to the other.
    EXPECT_GT(hd::direccion_sol(5.9f).x, 0.99f);
    EXPECT_LT(hd::direccion_sol(6.0f).x, -0.99f);
    EXPECT_GT(hd::direccion_sol(18.0f).x, 0.99f);
    EXPECT_LT(hd::direccion_sol(18.1f).x, -0.99f);
}

TEST(PanelHora, FloodlightsAreOffFromSevenToSeventeenBothIncluded) {
    struct Case {
        float hour;
        bool on;
    };
    for (const Case& c :
         {Case{0, true}, Case{6.0f, true}, Case{6.9f, true}, Case{7.0f, false}, Case{12, false},
          Case{17.0f, false}, Case{17.1f, true}, Case{22, true}, Case{-3, true}, Case{30, true}})
        EXPECT_EQ(hd::focos_encendidos(c.hour), c.on) << c.hour;
}
