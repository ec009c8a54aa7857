// Every interface theme drawn in a window and read back: the title bar, a panel's background and
// the current view's button show the colours the theme table gives them (translucent ones blended
// over what lies behind), and the header logo is drawn even when its picture is missing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "interface_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Color;
using engine::Vec2;

// Drawn over a black window, so that a translucent colour reads as itself times its opacity.
constexpr Color CLEAR = engine::color::black;
constexpr int TOLERANCE = 3;  // of 255

class ThemePixels : public testing::InterfaceTest {
protected:
    ThemePixels() : InterfaceTest(/*window=*/true) {}

    static engine::Vec3 Vec3Mix(Color top, Color below) {
        return engine::Vec3(top) * top.a + engine::Vec3(below) * (1.0f - top.a);
    }
    std::array<int, 3> pixel_at(const engine::Image& img, Vec2 p) const {
        const float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
        const int x = static_cast<int>((p.x / aspect + 0.5f) * static_cast<float>(img.width));
        const int y = static_cast<int>((0.5f - p.y) * static_cast<float>(img.height));
        const auto px = img.pixel(x, y);
        return {px[0], px[1], px[2]};
    }
    void expect_colour(const engine::Image& img, Vec2 p, engine::Vec3 want, const char* what) const {
        const auto got = pixel_at(img, p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], std::lround(want[c] * 255.0f), TOLERANCE)
                << what << " channel " << c << " at (" << p.x << ", " << p.y << ")";
    }
};

TEST_F(ThemePixels, TitleBarPanelAndActiveViewButtonShowTheThemeTable) {
    app->scene().set_clear_color(CLEAR);
    app->inject_pointer({-5.0f, -5.0f});  // nothing hovered
    write_config(R"({"custom_ui_layout": "Vertical"})");
    make_manager();
    std::vector<Tema> themes(temas_fijos().begin(), temas_fijos().end());
    themes.push_back(tema_personalizado(manager->configuracion()));
    for (const Tema& t : themes) {
        SCOPED_TRACE(std::string(t.nombre));
        manager->set_tema(t.nombre);
        manager->btn_click("Seguimiento", manager->cam_buttons()[3].get(), t.estilo.vista_activa,
                           t.paleta.C_BTN_IDLE);
        frame();
        const engine::Image img = app->capture();
        ASSERT_GT(img.width, 0);

        const Color black = CLEAR;
        const engine::Vec3 bar_below =
            t.estilo.contorno_barra ? Vec3Mix(*t.estilo.contorno_barra, black) : engine::Vec3(black);
        expect_colour(img, {0.3f, 0.475f}, Vec3Mix(t.estilo.barra_titulo, Color(bar_below, 1)), "title bar");

        const Vec2 monitor(-0.45f, 0.05f);
        const engine::Vec3 panel_below =
            t.estilo.marco ? Vec3Mix(*t.estilo.marco, black) : engine::Vec3(black);
        expect_colour(img, monitor + Vec2(-0.33f, -0.25f), Vec3Mix(t.paleta.C_PANEL, Color(panel_below, 1)),
                      "monitor panel");

        const Vec2 button = centre_of(*manager->cam_buttons()[3]);
        expect_colour(img, button + Vec2(0.11f, 0.0f), engine::Vec3(t.estilo.vista_activa), "active view");
        expect_colour(img, centre_of(*manager->cam_buttons()[0]) + Vec2(0.11f, 0.0f),
                      engine::Vec3(t.paleta.C_BTN_IDLE), "idle view");
    }
}

TEST_F(ThemePixels, TheHorizontalLayoutPutsTheCardTopRightAndTheViewsAlongTheBottom) {
    app->scene().set_clear_color(CLEAR);
    app->inject_pointer({-5.0f, -5.0f});
    write_config(R"({"theme": "Personalizado"})");
    make_and_render();
    frame();
    const engine::Image img = app->capture();
    const Color panel = rgb(0x202020, 240);
    expect_colour(img, {0.68f - 0.12f, 0.15f - 0.2f}, Vec3Mix(panel, CLEAR), "card top right");
    expect_colour(img, {0.0f - 0.4f, -0.42f - 0.03f}, Vec3Mix(panel, CLEAR), "camera strip");
    expect_colour(img, centre_of(*manager->cam_buttons()[0]) + Vec2(0.06f, 0.0f), engine::Vec3(rgb(0x0071E3)),
                  "first view button");
    for (int i = 1; i < 4; ++i)
        expect_colour(img, centre_of(*manager->cam_buttons()[i]) + Vec2(0.06f, 0.0f),
                      engine::Vec3(rgb(0x2C2C2E)), "other view buttons");
    expect_colour(img, {0.68f, -0.3f}, engine::Vec3(CLEAR), "no card below the view panel's place");
}

TEST_F(ThemePixels, AMissingLogoIsAWhiteSquareAndTheRestIsBuilt) {
    app->scene().set_clear_color(CLEAR);
    make_and_render();  // the test installation holds no zelmo.png
    frame();
    const engine::Image img = app->capture();
    expect_colour(img, {-0.858f, 0.475f}, engine::Vec3(1.0f), "header logo");
    EXPECT_EQ(manager->cam_buttons().size(), 4u);
}

}  // namespace
}  // namespace quorvex::interface
