// The interface manager in a window under the test's display: stored window sizes that the screen
// cannot take as they are, and the shadow line naming the size the renderer draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_fixture.hpp"
#include "quorvex/engine/lights.hpp"

namespace quorvex::interface {
namespace {

class WindowSettings : public testing::InterfaceTest {
protected:
    WindowSettings() : InterfaceTest(/*window=*/true) {}
};

TEST_F(WindowSettings, AStoredSizeBeyondTheScreenGivesTheLargestWindowThatFitsCentredAndSaysSo) {
    const engine::IntSize largest = app->largest_window_size();
    const std::string in_use = std::to_string(largest.width) + "x" + std::to_string(largest.height);
    for (const char* stored : {"100000x100000", "32767x32767"}) {
        SCOPED_TRACE(stored);
        console.clear();
        write_config(std::string(R"({"video_settings": {"resolucion": ")") + stored + "\"}}");
        make_manager();
        EXPECT_EQ(app->window_size(), largest);
        EXPECT_GE(app->window_position().width, 0);
        EXPECT_GE(app->window_position().height, 0);
        EXPECT_EQ(console, std::vector<std::string>{std::string("Resolución \"") + stored +
                                                    "\" no cabe en la pantalla: ventana de " + in_use});
        EXPECT_EQ(app->capture().width, largest.width);  // and it draws
    }
}

TEST_F(WindowSettings, TheShadowLineNamesTheSizeTheRendererDraws) {
    engine::spawn<engine::DirectionalLight>();
    make_manager();
    const std::string limit = std::to_string(app->max_texture_size());
    const std::string in_use = "Sombras aplicadas: " + limit + "x" + limit;
    console.clear();
    manager->aplicar_graficos(ui_config::VideoSettings(
        Json::parse(R"j({"sombras": true, "res_sombras": "Enorme (2147483647)"})j")));
    manager->aplicar_graficos(
        ui_config::VideoSettings(Json::parse(R"j({"sombras": true, "res_sombras": "Baja (1024)"})j")));
    EXPECT_EQ(console, (std::vector<std::string>{in_use, "Sombras aplicadas: 1024x1024"}));
}

}  // namespace
}  // namespace quorvex::interface
