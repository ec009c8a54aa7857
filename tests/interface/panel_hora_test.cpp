// The time-of-day control: the hour keyframes built from the field theme's base colours, the tints,
// the sun's aim across the day and night and when the floodlights burn; then the control in the
// overlay over a stadium: the hour each build applies and writes, the slider, the field themes
// under which it stays hidden, and its colours. (That applying an hour allocates nothing:
// alloc_gl_test.cpp.)
#include "panel_hora.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/widgets.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

namespace hd = panel_hora;
using engine::Color;
using engine::Vec3;

// Tolerance for each colour component: float rounding only, far finer than one 8-bit step (1/255,
// about 0.0039).
constexpr float EPS = 1e-5f;

// Opaque colours from fractions or from 0–255 values; c255(180, 210, 230) gives about (0.706,
// 0.824, 0.902, 1).
Color frac(float r, float g, float b) { return {r, g, b, 1.0f}; }
Color c255(float r, float g, float b) { return frac(r / 255.0f, g / 255.0f, b / 255.0f); }

// Alpha is compared too, so a result that kept a base alpha such as 0.5 fails here.
void expect_color(const Color& got, const Color& want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], EPS) << what << " component " << i;
}

// "Clásico": the sky dome untinted (white) and the fog #B4D2E6.
const Color SKY = frac(1, 1, 1);
// Under "Clásico" these two are the bases that colores_hora blends from.
const Color FOG = c255(180, 210, 230);

// The expected values match the night tint scaling r and g by 0.1 and b by 0.15, and the twilight
// tint scaling r by 1.2, g by 0.5 and b by 0.4; for (1, 0.5, 0.2), r is 1.2, limited to 1.
TEST(PanelHora, Tints) {
    expect_color(hd::tinte_noche(frac(1, 0.5f, 0.2f)), frac(0.1f, 0.05f, 0.03f), "night");
    // The twilight red is limited to 1.
    expect_color(hd::tinte_crepusculo(frac(1, 0.5f, 0.2f)), frac(1.0f, 0.25f, 0.08f), "twilight");
    // 0.5 × 1.2 = 0.6 stays under the limit; 1 × 0.5 and 1 × 0.4 give the rest.
    expect_color(hd::tinte_crepusculo(frac(0.5f, 1, 1)), frac(0.6f, 0.5f, 0.4f), "twilight");
    // Alpha is always 1.
    EXPECT_EQ(hd::tinte_noche(Color{1, 1, 1, 0.2f}).a, 1.0f);
}

// Night holds up to 5.5 h, dawn is at 6 h, day at 12 h and dusk at 18 h, with straight-line blends
// between keyframes; sky and fog follow the bases, while sun and ambient are fixed colours.
TEST(PanelHora, HourTableUnderClasico) {
    // The night tint of the white base sky: 1 × 0.1, 1 × 0.1, 1 × 0.15.
    const Color night_sky = frac(0.1f, 0.1f, 0.15f);
    const Color night_fog = hd::tinte_noche(FOG);
    // The twilight tint of white: 1.2 limited to 1, then 0.5 and 0.4.
    const Color dusk_sky = frac(1.0f, 0.5f, 0.4f);
    const Color dusk_fog = hd::tinte_crepusculo(FOG);
    const Color moon = frac(0.7f, 0.7f, 0.8f);
    const Color night_amb = c255(25, 35, 60);
    const Color dusk_amb = c255(100, 80, 80);
    struct Case {
        float hour;
        Color sky, fog, sun, ambient;
    };
    // Since 18.25 h lies halfway from dusk to night, night is reached again at 18.5 h and lasts to
    // 24 h.
    const Case cases[] = {
        {0.0f, night_sky, night_fog, moon, night_amb},
        {5.5f, night_sky, night_fog, moon, night_amb},
        {6.0f, dusk_sky, dusk_fog, c255(255, 200, 150), dusk_amb},
        {12.0f, SKY, FOG, frac(1, 1, 1), c255(150, 150, 150)},
        {18.0f, dusk_sky, dusk_fog, c255(255, 150, 100), dusk_amb},
        // Halfway from dusk to night.
        {18.25f, (dusk_sky + night_sky) * 0.5f, (dusk_fog + night_fog) * 0.5f,
         (c255(255, 150, 100) + moon) * 0.5f, (dusk_amb + night_amb) * 0.5f},
        {24.0f, night_sky, night_fog, moon, night_amb},
        // Halfway from the 5.5 h keyframe to the 6 h one.
        {5.75f, (night_sky + dusk_sky) * 0.5f, (night_fog + dusk_fog) * 0.5f,
         (moon + c255(255, 200, 150)) * 0.5f, (night_amb + dusk_amb) * 0.5f},
    };
    // Each hour runs through colores_hora on its own, so no state carries between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const hd::ColoresHora got = hd::colores_hora(c.hour, SKY, FOG);
        expect_color(got.cielo, c.sky, "sky");
        expect_color(got.niebla, c.fog, "fog");
        expect_color(got.sol, c.sun, "sun");
        expect_color(got.ambiente, c.ambient, "ambient");
    }
}

// The same colour passed as both bases must give equal sky and fog at every hour; the base alpha
// of 0.5 still comes out as 1.
TEST(PanelHora, BaseColoursShapeTheCurveAndAlphaIsOne) {
    // "Personalizado" hands the custom sky as both bases, so sky and fog follow one curve.
    const Color cielo = Color{0.2f, 0.4f, 0.6f, 0.5f};
    // Includes 6.5 h and 21 h, which fall between keyframes, so blended values are checked as
    // well.
    for (float h : {0.0f, 6.0f, 6.5f, 12.0f, 18.0f, 21.0f}) {
        const hd::ColoresHora got = hd::colores_hora(h, cielo, cielo);
        expect_color(got.cielo, got.niebla, "same curve");
        EXPECT_EQ(got.cielo.a, 1.0f);
    }
    // At noon the sky is the base itself, minus its alpha.
    expect_color(hd::colores_hora(12.0f, cielo, cielo).cielo, frac(0.2f, 0.4f, 0.6f), "day");
}

// An hour below 0, above 24 or NaN gives the night tint of the base sky for all four colours, sun
// and ambient included, and not the fog's tint.
TEST(PanelHora, HourOutsideTheDayIsNightOfTheBaseSkyForAllFour) {
    const Color night = hd::tinte_noche(hd::CIELO_BASE_DEFECTO);
    for (float h : {-1.0f, 24.5f, 100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const hd::ColoresHora got = hd::colores_hora(h, hd::CIELO_BASE_DEFECTO, hd::NIEBLA_BASE_DEFECTO);
        for (const Color& c : {got.cielo, got.niebla, got.sol, got.ambiente}) expect_color(c, night, "night");
    }
}

// The expected angles are 15° per hour: by day (h − 12) × 15 from 6 h to 18 h, by night h × 15 up
// to 6 h and (h − 24) × 15 after 18 h. The direction is (sin a, −cos a, −0.5), with z fixed and
// unnormalised.
TEST(PanelHora, SunSweepsTheSameArcByDayAndByNight) {
    // sin 45° = cos 45° = √0.5, about 0.7071.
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

// Off only when 7 ≤ h ≤ 17; hours outside the day, such as −3 or 30, count as on.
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

using engine::Entity;

class TimeOfDayTest : public testing::InterfaceTest {
protected:
    // The configuration is written before the stadium and manager are built, so the first build
    // reads it.
    void render(const char* config) {
        write_config(config);
        build_stadium();
        make_and_render();
    }
    // The entity named "slider_hora" in the time panel is taken to be the Slider.
    engine::Slider& slider() const {
        return *static_cast<engine::Slider*>(named(*manager->overlay().time_panel, "slider_hora").at(0));
    }
    // After setting the value, the change handler is called directly; the tests check that this
    // handler applies and stores the hour.
    void slide_to(float hour) {
        slider().set_value(hour);
        slider().on_value_changed();
    }
    engine::Scene& scene() const { return app->scene(); }
    const scene::entorno::EntornoObjs& objs() const { return estadio->entorno_objs(); }
    // Lit lamp heads are (1, 1, 0.9) and unlit() true; switched off they are mid grey. The
    // floodlights go from (0.5, 0.5, 0.45) to black. The empty check keeps the lamp loop from
    // passing with nothing to test.
    void expect_lamps(bool on) const {
        ASSERT_FALSE(objs().focos.empty());
        for (const auto& f : objs().focos) {
            expect_color(f->color(), on ? frac(1, 1, 0.9f) : frac(0.5f, 0.5f, 0.5f), "lamp head");
            EXPECT_EQ(f->unlit(), on);
        }
        for (const auto& l : objs().luces_estadio)
            expect_color(l->color(), on ? frac(0.5f, 0.5f, 0.45f) : frac(0, 0, 0), "floodlight");
    }
    // The light's forward is compared with the normalised expected direction; (0, −1, −0.5)
    // becomes about (0, −0.894, −0.447).
    void expect_sun_along(Vec3 d) const {
        const Vec3 f = scene().first_of<engine::DirectionalLight>()->forward();
        const Vec3 want = glm::normalize(d);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], want[i], 1e-4f) << "sun axis " << i;
    }
    Json stored() const { return Json::parse(file_text()); }

private:
    // The generated light-pole model, whose lamp heads the control switches.
    testing::AssetRoot program_{QUORVEX_BIN_DIR};
};

// At 0 h the build applies night: the moon colour as sun, the night ambient and the lamps on, and
// it writes the hour back.
TEST_F(TimeOfDayTest, UnderClasicoEachBuildAppliesTheStoredHourAndWritesIt) {
    render(R"({"hora_sol": 0.0})");
    EXPECT_TRUE(manager->overlay().time_panel->enabled());
    expect_color(scene().first_of<engine::Sky>()->color(), frac(0.1f, 0.1f, 0.15f), "sky");
    expect_color(scene().fog_color(), hd::tinte_noche(FOG), "fog");
    expect_color(scene().first_of<engine::DirectionalLight>()->color(), frac(0.7f, 0.7f, 0.8f), "sun");
    expect_color(scene().first_of<engine::AmbientLight>()->color(), c255(25, 35, 60), "ambient");
    expect_sun_along({0, -1, -0.5f});
    expect_lamps(true);
    EXPECT_EQ(stored()["hora_sol"], 0.0);

    // Only the stored hour changes; the rebuild through set_tema applies noon.
    manager->configuracion().set_hora_sol(12.0);
    manager->set_tema(manager->tema_actual());
    expect_color(scene().first_of<engine::Sky>()->color(), SKY, "sky at noon");
    expect_color(scene().fog_color(), FOG, "fog at noon");
    expect_color(scene().first_of<engine::AmbientLight>()->color(), c255(150, 150, 150), "ambient at noon");
    expect_lamps(false);
}

// Under "Oscuro" the ambient is the theme's own night, and the slider switches no lamps.
TEST_F(TimeOfDayTest, UnderAnotherFieldThemeThePanelIsHiddenAndNoHourIsAppliedOrWritten) {
    render(R"({"tema_campo": "Oscuro", "hora_sol": 12.0})");
    EXPECT_FALSE(manager->overlay().time_panel->enabled());
    expect_color(scene().first_of<engine::AmbientLight>()->color(), frac(0.2f, 0.2f, 0.3f),
                 "the theme's night");
    expect_lamps(true);
    slide_to(9.0f);
    expect_lamps(true);
    // The file keeps its text exactly, so neither the build nor the slider wrote to it.
    EXPECT_EQ(file_text(), R"({"tema_campo": "Oscuro", "hora_sol": 12.0})");  // never written
}

// With no stored hour, 12 is used and written.
TEST_F(TimeOfDayTest, EveryChangeOfTheSliderAppliesItsHourAndStoresItsValue) {
    render(R"({"tema_campo": "Personalizado"})");
    EXPECT_EQ(stored()["hora_sol"], 12.0);  // the default, applied and written at the build
    slide_to(6.0f);
    // The dawn sky is the twilight tint of the stadium's custom base sky, not of white.
    expect_color(scene().first_of<engine::Sky>()->color(),
                 hd::tinte_crepusculo(estadio->entorno_objs().base_colors->sky), "dawn sky");
    expect_sun_along({-1, 0, -0.5f});
    expect_lamps(true);
    slide_to(7.3f);
    expect_lamps(false);
    // The value is written as 7.3 and closes its line in the file.
    EXPECT_NE(file_text().find("\"hora_sol\": 7.3\n"), std::string::npos) << file_text();
}

TEST_F(TimeOfDayTest, AStoredHourOutsideTheDayIsAppliedAsItStands) {
    render(R"({"hora_sol": 30})");
    // Under "Clásico" the base sky is white, so this is (0.1, 0.1, 0.15).
    const Color night = hd::tinte_noche(SKY);
    expect_color(scene().first_of<engine::Sky>()->color(), night, "sky");
    expect_color(scene().first_of<engine::DirectionalLight>()->color(), night, "sun");
    expect_sun_along({1, 0, -0.5f});  // (30 - 24) * 15 = 90 degrees
    expect_lamps(true);
    // The stored hour stays 30 after the build writes it.
    EXPECT_EQ(stored()["hora_sol"], 30);
}

// The frame only exists under "Cyber Neon"; under "Personalizado" the vertical layout turns the
// title from white to #0071E3.
TEST_F(TimeOfDayTest, ItsColoursComeFromTheViewPanelAndItsFirstButton) {
    struct Case {
        const char* config;
        std::optional<Color> frame;
        Color title, knob, bar;
    };
    const Case cases[] = {
        {R"({"theme": "Cyber Neon"})", rgb(0xFF007F), rgb(0x00FFFF), rgb(0x00FFFF), rgb(0x140F28)},
        {R"({"theme": "Dark Glass"})", std::nullopt, rgb(0xF0F0F5), rgb(0xF0F0F5), rgb(0x2C2C2E)},
        {R"({"theme": "Personalizado"})", std::nullopt, rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0x0071E3)},
        {R"({"theme": "Personalizado", "custom_ui_layout": "Vertical"})", std::nullopt, rgb(0x0071E3),
         rgb(0xFFFFFF), rgb(0x0071E3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        write_config(c.config);
        make_and_render();
        const auto frames = named(*manager->overlay().time_panel, "time_frame");
        // Exactly one frame when a frame colour is expected, none otherwise.
        ASSERT_EQ(frames.size(), c.frame ? 1u : 0u);
        if (c.frame) expect_color(frames[0]->color(), *c.frame, "frame");
        // The title is the panel's draggable text child.
        for (Entity* e : manager->overlay().time_panel->children())
            if (auto* t = dynamic_cast<TextoArrastrable*>(e)) expect_color(t->color(), c.title, "title");
        expect_color(slider().knob().color(), c.knob, "knob");
        expect_color(slider().bar().color(), c.bar, "bar");
    }
}

}  // namespace
}  // namespace quorvex::interface
