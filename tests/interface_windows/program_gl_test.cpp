// The settings windows in the program itself, under the test's display: the program's own start-up
// with its interface and its settings windows wired as the program wires them, the settings menu
// opened with Escape, the video settings window opened by the menu's "[Video]" button as a real
// window of the window system, closed with its "Cerrar", and the frame loop going on after it until
// the program ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "interfaz_del_programa.hpp"
#include "patience.hpp"
#include "programa.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "support.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::interface {
namespace {

namespace fs = std::filesystem;

constexpr int FRAMES_AFTER = 20;
// A small window, which a software renderer draws at several frames a second.
constexpr const char* UI_CONFIG =
    R"({"theme": "Dark Glass", "video_settings": {"resolucion": "640x360", "fullscreen": false}})";

// What the operator saw, checked after the program has ended.
struct Seen {
    bool timed_out = false;
    bool menu_opened = false;
    std::string platform;  // the desktop toolkit's, while the window was open
    std::string title;
    bool window_visible = false;
    bool closed_by_cerrar = false;
    int frames_after = 0;
};

Seen* g_seen = nullptr;

// Waits in the desktop toolkit's event loop for the window the menu opens, notes what it is, and
// closes it with its "Cerrar".
void close_the_window() {
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (w == nullptr) {
        QTimer::singleShot(50, QCoreApplication::instance(), close_the_window);
        return;
    }
    g_seen->platform = QApplication::platformName().toStdString();
    g_seen->title = w->windowTitle().toStdString();
    g_seen->window_visible = w->isVisible();
    interface_windows::testing::when_shown([](QDialog& window) {
        interface_windows::testing::click(window, "btn_cerrar");
        g_seen->closed_by_cerrar = !window.isVisible();
    });
}

// The program makes its desktop toolkit when its first settings window opens: the closer is armed
// the moment the toolkit exists, and runs in that window's event loop.
void arm_closer() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), close_the_window, Qt::QueuedConnection);
}

// Runs in every frame: presses Escape, clicks "[Video]" on the open menu with the pointer, then
// counts the frames after the window has closed and ends the frame loop.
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
            case Phase::start:
                app.inject_key("escape", engine::KeyAction::Press);
                to(Phase::escape);
                return;
            case Phase::escape:
                app.inject_key("escape", engine::KeyAction::Release);
                to(Phase::menu);
                return;
            case Phase::menu: {
                if (!ui_.overlay().config_panel || !ui_.overlay().config_panel->enabled()) return;
                seen_.menu_opened = true;
                const engine::Entity* video = ui_.overlay().config_panel->find("btn_video");
                if (video == nullptr) {
                    app.quit();
                    return;
                }
                app.inject_pointer(engine::Vec2(video->world_position()));
                app.inject_key("left mouse", engine::KeyAction::Press);
                to(Phase::pressed);
                return;
            }
            case Phase::pressed:
                app.inject_key("left mouse", engine::KeyAction::Release);
                to(Phase::after);
                return;
            case Phase::after:
                if (seen_.title.empty()) return;  // the window has not opened yet
                if (++seen_.frames_after >= FRAMES_AFTER) app.quit();
                return;
        }
    }

private:
    enum class Phase { start, escape, menu, pressed, after };
    // The next phase, which waits for its own event.
    void to(Phase next) {
        phase_ = next;
        deadline_.next();
    }
    InterfazManager& ui_;
    Seen& seen_;
    waiting::Deadline deadline_;  // of the event the phase waits for
    Phase phase_ = Phase::start;
};

class SettingsWindowsInTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        work_.emplace(tracker::testing::fixture("tracker_fixed_output.onnx"));
        std::ofstream(*work_ / tracker::CONFIG_FILE_NAME) << R"({"camera_index": "no_camera.avi"})";
        std::ofstream(*work_ / ui_config::UI_CONFIG_FILE) << UI_CONFIG;
    }
    std::optional<tracker::testing::WorkFolder> work_;
};

TEST_F(SettingsWindowsInTheProgram, TheMenuOpensTheVideoWindowWhichClosesAndTheFrameLoopGoesOn) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);  // the program makes its own
    work_->enter();
    engine::Assets::instance().set_root(QUORVEX_BIN_DIR);  // the program's files, as installed
    Seen seen;
    g_seen = &seen;
    qAddPreRoutine(arm_closer);
    std::ostringstream console;
    programa::Opciones opciones;
    opciones.consola = [&](std::string_view line) { console << line << '\n'; };
    opciones.crear_interfaz = [&](engine::Camera& camera, SetCameraCallback set_camera,
                                  SeguimientoCallback follow, ThemeChangeCallback theme,
                                  const programa::ContextoInterfaz& contexto) {
        auto ui = programa::crear_interfaz_del_programa(camera, std::move(set_camera), std::move(follow),
                                                        std::move(theme), contexto);
        engine::spawn<Operator>(*ui, seen);
        return ui;
    };
    const int status = programa::Programa(std::move(opciones)).iniciar();
    g_seen = nullptr;
    const std::string out = console.str();
    std::cout << out;

    ASSERT_EQ(status, EXIT_SUCCESS) << out;
    EXPECT_FALSE(seen.timed_out) << out;
    EXPECT_TRUE(seen.menu_opened);
    EXPECT_EQ(seen.platform, "xcb");
    EXPECT_EQ(seen.title, "Ajustes de Video");
    EXPECT_TRUE(seen.window_visible);
    EXPECT_TRUE(seen.closed_by_cerrar);
    EXPECT_EQ(seen.frames_after, FRAMES_AFTER);
}

}  // namespace
}  // namespace quorvex::interface
