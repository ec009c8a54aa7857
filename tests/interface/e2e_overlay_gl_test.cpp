// End to end with the operator overlay: the program's own start-up and frame loop under the test's
// display, with the program's interface manager, its camera a synthetic pitch video (tools/pitchsim,
// every frame held so that a software renderer draws the pitch in many frames) and its detector the
// trained model. The tracked pitch is proposed on the strike-zone card (its flashing dot and
// "Añadir Pitcheo"); a click on the button, as the operator's pointer makes it, counts the pitch:
// the card is drawn anew with the first ball or strike light lit, in the picture too.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "interfaz_del_programa.hpp"
#include "patience.hpp"
#include "programa.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::interface {
namespace {

namespace fs = std::filesystem;

constexpr int VIDEO_SEED = 13;
constexpr int HOLD = 8;  // every frame of the video this many times (it plays at its own 60 fps)
// Start-up applies the stored window size, which a software renderer draws at several frames a second.
constexpr const char* UI_CONFIG =
    R"({"theme": "Dark Glass", "video_settings": {"resolucion": "960x540", "fullscreen": false}})";

// What the operator saw and did, checked after the program has ended.
struct Seen {
    bool timed_out = false;
    bool proposed = false;
    bool dot_on_card = false;
    bool strike = false;
    int balls = -1, strikes = -1;
    engine::Color first_light{0.0f};      // inner disc of the first light of the pitch's group
    engine::Color group_colour{0.0f};     // its outer disc
    std::array<std::uint8_t, 4> pixel{};  // the picture at that light's centre
};

// Runs after the ball's hook in every frame: waits for the proposal, clicks "Añadir Pitcheo" with the
// pointer, then looks at the new card and ends the frame loop.
class Operator final : public engine::Entity {
public:
    Operator(InterfazManager& ui, Seen& seen) : ui_(ui), seen_(seen) {}

    void update() override {
        engine::Application& app = engine::Application::current();
        if (deadline_.passed()) {
            seen_.timed_out = true;
            app.quit();
            return;
        }
        switch (phase_) {
            case Phase::waiting:
                if (!ui_.btn_confirm_pitch()) return;
                seen_.proposed = true;
                seen_.strike = ui_.pending_pitch()->is_strike;
                seen_.dot_on_card = false;
                if (const engine::Entity* zona = ui_.overlay().current_zone_master.get())
                    for (const engine::Entity* e : zona->children())
                        seen_.dot_on_card = seen_.dot_on_card || e->name() == "pitch_propuesto";
                app.inject_pointer(engine::Vec2(ui_.btn_confirm_pitch()->world_position()));
                app.inject_key("left mouse", engine::KeyAction::Press);
                to(Phase::pressed);
                return;
            case Phase::pressed:
                app.inject_key("left mouse", engine::KeyAction::Release);
                to(Phase::counted);
                return;
            case Phase::counted: {
                seen_.balls = ui_.conteo().b;
                seen_.strikes = ui_.conteo().s;
                // The count row holds B's three lights, then S's two (after each letter).
                const engine::Entity& row = *ui_.overlay().current_zone_master->parent()->find("conteo");
                int light = 0;
                for (engine::Entity* e : row.children()) {
                    if (e->children().empty()) continue;  // a letter
                    if (light++ == (seen_.strike ? 3 : 0)) {
                        seen_.group_colour = e->color();
                        seen_.first_light = e->children()[0]->color();
                        const engine::Image img = app.capture();
                        const engine::Vec3 p = e->world_position();
                        const float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
                        seen_.pixel = img.pixel(static_cast<int>((p.x / aspect + 0.5f) * img.width),
                                                static_cast<int>((0.5f - p.y) * img.height));
                    }
                }
                app.quit();
                to(Phase::done);
                return;
            }
            case Phase::done:
                return;
        }
    }

private:
    enum class Phase { waiting, pressed, counted, done };
    // The next phase, which waits for its own event.
    void to(Phase next) {
        phase_ = next;
        deadline_.next();
    }
    InterfazManager& ui_;
    Seen& seen_;
    waiting::Deadline deadline_;  // of the event the phase waits for
    Phase phase_ = Phase::waiting;
};

class OverlayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        work_.emplace(fs::path(QUORVEX_SOURCE_DIR) / tracker::MODEL_ASSET);
        std::ostringstream video;
        video << "'" << (fs::path(QUORVEX_BIN_DIR) / "quorvex-pitchsim").string() << "' '"
              << (*work_ / "camera.avi").string() << "' '" << (*work_ / "camera.json").string() << "' --seed "
              << VIDEO_SEED << " --hold " << HOLD << " > /dev/null";
        ASSERT_EQ(std::system(video.str().c_str()), 0) << video.str();
        std::ofstream(*work_ / tracker::CONFIG_FILE_NAME) << R"({"camera_index": "camera.avi"})";
        std::ofstream(*work_ / ui_config::UI_CONFIG_FILE) << UI_CONFIG;
    }
    std::optional<tracker::testing::WorkFolder> work_;
};

TEST_F(OverlayEndToEnd, APitchIsProposedOnTheCardAndAClickOnAnadirPitcheoCountsIt) {
    work_->enter();
    engine::Assets::instance().set_root(QUORVEX_BIN_DIR);  // the program's files, as installed
    Seen seen;
    std::ostringstream console;
    programa::Opciones opciones;
    opciones.consola = [&](std::string_view line) { console << line << '\n'; };
    opciones.crear_interfaz = [&](engine::Camera& camera, interface::SetCameraCallback set_camera,
                                  interface::SeguimientoCallback follow, interface::ThemeChangeCallback theme,
                                  const programa::ContextoInterfaz& contexto) {
        auto ui = programa::crear_interfaz_del_programa(camera, std::move(set_camera), std::move(follow),
                                                        std::move(theme), contexto);
        engine::spawn<Operator>(*ui, seen);
        return ui;
    };
    const int status = programa::Programa(std::move(opciones)).iniciar();
    const std::string out = console.str();
    std::cout << out;

    ASSERT_EQ(status, EXIT_SUCCESS) << out;
    ASSERT_FALSE(seen.timed_out) << "no proposal on the card in time\n" << out;
    EXPECT_TRUE(seen.proposed);
    EXPECT_TRUE(seen.dot_on_card);
    // One pitch counted, in its group's first light: a full disc, in the picture too.
    EXPECT_EQ(seen.balls + seen.strikes, 1) << seen.balls << "-" << seen.strikes;
    EXPECT_EQ(seen.strike ? seen.strikes : seen.balls, 1);
    EXPECT_EQ(seen.first_light, seen.group_colour);
    const engine::Color lit = seen.group_colour;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen.pixel[c], lit[c] * 255.0f, 12.0f) << "channel " << c;
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(*work_ / ui_config::UI_CONFIG_FILE))["theme"],
              "Dark Glass");
}

}  // namespace
}  // namespace quorvex::interface
