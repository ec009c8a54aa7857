// The panels drawn in a window and read back: the settings menu with a list open, the help panel's
// key icons (and the white rectangles of missing ones), and the pitcher card's bar and grey photo.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "interface_fixture.hpp"
#include "panel_ayuda.hpp"
#include "quorvex/engine/scene.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Color;
using engine::Entity;
using engine::Vec2;

constexpr int TOLERANCE = 3;  // of 255

class PanelPixels : public testing::InterfaceTest {
protected:
    PanelPixels() : InterfaceTest(/*window=*/true) {
        app->scene().set_clear_color(engine::color::black);
        app->inject_pointer({-5.0f, -5.0f});  // nothing hovered
    }

    // The window's colour (0..255) at a point of the interface layer.
    std::array<int, 3> at(Vec2 p) {
        frame();
        const engine::Image img = app->capture();
        const float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
        const auto px = img.pixel(static_cast<int>((p.x / aspect + 0.5f) * static_cast<float>(img.width)),
                                  static_cast<int>((0.5f - p.y) * static_cast<float>(img.height)));
        return {px[0], px[1], px[2]};
    }
    static void expect_near(std::array<int, 3> got, engine::Vec3 want, const char* what) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], std::lround(want[c] * 255.0f), TOLERANCE) << what << " " << c;
    }
};

TEST_F(PanelPixels, TheOpenMenuAndItsOpenListShowInThePanelColour) {
    make_and_render();  // "Dark Glass"
    const Color panel = rgb(0x1E1E22, 230);
    // A translucent colour over the pixel that was there.
    const auto over = [&](std::array<int, 3> below) {
        return engine::Vec3(panel) * panel.a +
               engine::Vec3(below[0], below[1], below[2]) / 255.0f * (1.0f - panel.a);
    };
    // The menu's background right of its buttons, and the field theme list right of the menu.
    const Vec2 background{-0.75f + 0.14f, 0.435f - 0.5f};
    const Vec2 entry{-0.75f + 0.14f + 0.11f, 0.435f - 0.28f - 0.08f};
    const auto background_closed = at(background), entry_closed = at(entry);
    manager->toggle_config_panel();
    expect_near(at(background), over(background_closed), "menu background");
    click_at(centre_of(*named(*manager->header_ui(), "btn_campo").at(0)));
    expect_near(at(entry), over(entry_closed), "open list");
}

TEST_F(PanelPixels, KeyIconsShowTheirCapsAndAMissingOneAWhiteRectangle) {
    make_and_render();  // the test installation holds no icons
    manager->overlay().help_master->set_enabled(true);
    Entity& missing = *named(*manager->overlay().help_master, "arrows.png").at(0);
    expect_near(at(centre_of(missing)), engine::Vec3(1.0f), "missing icon");

    const testing::AssetRoot program(QUORVEX_BIN_DIR);
    manager->set_tema(manager->tema_actual());
    manager->overlay().help_master->set_enabled(true);
    Entity& arrows = *named(*manager->overlay().help_master, "arrows.png").at(0);
    // The up key's light face beside its dark arrow, upright at the top of the picture.
    const Vec2 c = centre_of(arrows), size(arrows.scale());
    const auto face = at(c + Vec2(-0.11f * size.x, 0.27f * size.y));
    const auto arrow = at(c + Vec2(0.0f, 0.19f * size.y));
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_GT(face[ch], 200) << "face";
        EXPECT_LT(arrow[ch], 80) << "arrow";
    }
}

TEST_F(PanelPixels, TheCardDrawsItsBarsAndAGreyPhotoWhenThePictureIsMissing) {
    make_and_render();
    // The ERA bar, 85 % of its track, in cyan; the photo area grey (no placeholder here).
    const Vec2 card(-0.1f, -0.2f);
    expect_near(at(card + Vec2(-0.06f + 0.05f, -0.09f)), {0.0f, 1.0f, 1.0f}, "ERA bar");
    expect_near(at(card + Vec2(0.06f, 0.2f)), engine::Vec3(0.5f), "photo area");
}

}  // namespace
}  // namespace quorvex::interface
