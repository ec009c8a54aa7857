// The settings windows beside the real 3D window, under a display: the desktop toolkit on the
// window system (not its offscreen stand-in) next to the engine's window, the video settings
// applied to that window while the settings window is open, and the frame loop going on after.
#include <QPushButton>

#include "quorvex/interface_windows/ventanas.hpp"
#include "support.hpp"

namespace quorvex::interface_windows {
namespace {

using testing::click;
using testing::when_shown;

class DesktopGlTest : public testing::WindowsTest {
protected:
    DesktopGlTest()
        : WindowsTest(
              {.title = "settings windows", .borderless_fullscreen = false, .width = 320, .height = 180}) {}
};

TEST_F(DesktopGlTest, TheVideoWindowResizesThe3DWindowAndTheFrameLoopGoesOn) {
    ASSERT_TRUE(app.has_window());
    app.scene().set_clear_color(engine::Color(1, 0, 0, 1));
    app.step(1.0 / 60.0);
    config["video_settings"] = {{"resolucion", "400x240"}, {"niebla", 0.0}};
    bool drawn = false;
    ctx().aplicar_graficos = [&](const ui_config::VideoSettings&) {};
    when_shown([&](QDialog& w) {
        EXPECT_NE(QApplication::platformName(), "offscreen");
        click(w, "btn_aplicar");
        drawn = app.window_size().width == 400;  // applied while the settings window is open
        click(w, "btn_cerrar");
    });
    abrir_panel_video(ctx(), testing::dark_menu());
    EXPECT_TRUE(drawn);
    for (int i = 0; i < 10; ++i) app.step(1.0 / 60.0);
    const engine::Image img = app.capture();
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 240);
    ASSERT_GT(img.width, 0);
    EXPECT_EQ(img.pixel(img.width / 2, img.height / 2)[0], 255);
    EXPECT_EQ(saved()["video_settings"]["resolucion"], "400x240");
}

}  // namespace
}  // namespace quorvex::interface_windows
