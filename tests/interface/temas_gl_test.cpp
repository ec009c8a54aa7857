// Every interface theme drawn in a window and read back: the title bar, the panels' backgrounds,
// the preview border and the help button show each theme's colours as written out here
// (translucent ones blended over what lies behind), its titles and labels take theirs, the current
// view's button is painted, and the header logo is drawn even when its picture is missing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "interface_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/widgets.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Color;
using engine::Vec2;

// Drawn over a black window, so that a translucent colour reads as itself times its opacity.
constexpr Color CLEAR = engine::color::black;
constexpr int TOLERANCE = 3;  // of 255

engine::Vec3 Vec3Mix(Color top, Color below) {
    return engine::Vec3(top) * top.a + engine::Vec3(below) * (1.0f - top.a);
}

class ThemePixels : public testing::InterfaceTest {
protected:
    ThemePixels() : InterfaceTest(/*window=*/true) {}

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

// What every theme shows, written out: the panels' background and its opacity, the panel frame
// behind it, the title bar and its opacity, the outline behind the title bar, the preview border
// and the help button, the help button's text, the monitor panel's title and the title label's
// two colours ("QUORVEX", then the version). nullptr: the element is not made.
struct Look {
    const char* theme;
    const char* panel;
    int panel_alpha;
    const char* frame;
    const char* title_bar;
    int title_bar_alpha;
    const char* outline;
    const char* preview_border;
    const char* help_button;
    const char* help_text;
    const char* panel_title;
    const char* title_label;
    const char* version;
};
// clang-format off
const Look LOOKS[] = {
//   theme            panel      a    frame      title bar  a    outline    preview    help       help text  title      label      version
    {"Zelmo Zen",     "#141A14", 240, "#78DC64", "#141A14", 240, "#78DC64", "#78DC64", "#232D23", "#78DC64", "#F5F5F5", "#78DC64", "#FFFFFF"},
    {"Dark Glass",    "#1E1E22", 230, nullptr,   "#0F0F12", 255, nullptr,   "#000000", "#0A84FF", "#FFFFFF", "#F0F0F5", "#FFFFFF", "#0071E3"},
    {"Cyber Neon",    "#0C0819", 230, "#FF007F", "#0C0819", 230, "#00FFFF", "#00FFFF", "#140F28", "#00FFFF", "#00FFFF", "#FFFFFF", "#FF007F"},
    {"Light Pro",     "#F5F5FA", 240, nullptr,   "#FFFFFF", 255, nullptr,   "#C8C8C8", "#FF5E00", "#FFFFFF", "#1E1E23", "#1E1E23", "#FF5E00"},
    {"Crimson Forge", "#140A0A", 240, nullptr,   "#0F0A0A", 255, nullptr,   "#000000", "#DC143C", "#FFFFFF", "#FFE6E6", "#FFFFFF", "#DC143C"},
    {"Hacker Matrix", "#050A05", 240, "#00FF00", "#050A05", 240, "#00C800", "#00C800", "#0A1E0A", "#00C800", "#00C800", "#FFFFFF", "#00FF00"},
    {"Oceanic Blue",  "#0A1928", 240, nullptr,   "#050F19", 255, nullptr,   "#000000", "#00C8FF", "#000000", "#FFFFFF", "#FFFFFF", "#00C8FF"},
    // With no custom colours stored, the built-in set.
    {"Personalizado", "#202020", 240, nullptr,   "#202020", 240, nullptr,   "#000000", "#0071E3", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#0071E3"},
};
// clang-format on

Color hex(const char* text, int alpha = 255) {
    return engine::color::from_hex(text, static_cast<float>(alpha) / 255);
}
// A colour drawn over an opaque one, or over the clear black where `below` is nullptr.
engine::Vec3 over(Color top, const char* below) {
    return Vec3Mix(top, below != nullptr ? hex(below) : CLEAR);
}
void expect_same(Color got, const char* want, const char* what) {
    const Color w = hex(want);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], w[c], 0.5f / 255) << what << " channel " << c;
}

TEST_F(ThemePixels, TitleBarPanelsPreviewBorderAndHelpButtonShowEachThemesColours) {
    app->scene().set_clear_color(CLEAR);
    app->inject_pointer({-5.0f, -5.0f});  // nothing hovered
    write_config(R"({"custom_ui_layout": "Vertical"})");
    make_manager();
    std::vector<Tema> themes(temas_fijos().begin(), temas_fijos().end());
    themes.push_back(tema_personalizado(manager->configuracion()));
    ASSERT_EQ(themes.size(), std::size(LOOKS));
    for (std::size_t i = 0; i < themes.size(); ++i) {
        const Tema& t = themes[i];
        const Look& want = LOOKS[i];
        SCOPED_TRACE(std::string(t.nombre));
        ASSERT_EQ(t.nombre, want.theme);
        manager->set_tema(t.nombre);
        manager->btn_click("Seguimiento", manager->cam_buttons()[3].get(), t.estilo.vista_activa,
                           t.paleta.C_BTN_IDLE);
        frame();
        const engine::Image img = app->capture();
        ASSERT_GT(img.width, 0);

        // The title bar over its outline, the panels over their frames, else over the clear black.
        expect_colour(img, {0.3f, 0.475f}, over(hex(want.title_bar, want.title_bar_alpha), want.outline),
                      "title bar");
        const Color panel = hex(want.panel, want.panel_alpha);
        const Vec2 monitor(-0.45f, 0.05f);
        expect_colour(img, monitor + Vec2(-0.33f, -0.25f), over(panel, want.frame), "monitor panel");
        expect_colour(img, {0.545f, 0.30f}, over(panel, want.frame), "view panel");
        // The preview border's band left of the preview (0.345 from its middle, the preview 0.338).
        expect_colour(img, monitor + Vec2(-0.3415f, 0.02f), engine::Vec3(hex(want.preview_border)),
                      "preview border");
        expect_colour(img, monitor + Vec2(0.155f, -0.23f), engine::Vec3(hex(want.help_button)),
                      "help button");

        const auto& help =
            dynamic_cast<const engine::Button&>(*named(*manager->admin_ui(), "btn_ayuda").at(0));
        expect_same(help.text_color(), want.help_text, "help button's text");
        expect_same(named(*manager->admin_ui(), "txt_monitor").at(0)->color(), want.panel_title,
                    "monitor title");
        const auto& label =
            dynamic_cast<const engine::Text&>(*named(*manager->header_ui(), "title_label").at(0));
        ASSERT_EQ(label.runs().size(), 3u);
        expect_same(label.runs()[0].color.value_or(Color(0.0f)), want.title_label, "QUORVEX");
        expect_same(label.runs()[2].color.value_or(Color(0.0f)), want.version, "version");

        // The view buttons in the colours the click was given.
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
