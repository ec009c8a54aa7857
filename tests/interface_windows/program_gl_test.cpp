// The settings windows in the program itself, under the test's display: the program's own start-up
// with its interface and its settings windows wired as the program wires them, the settings menu
// opened with Escape, the video settings window opened by the menu's "[Video]" button as a real
// window of the window system, closed with its "Cerrar", and the frame loop going on after it until
// the program ends cleanly; and a click on "[Video]" that comes in one poll with the close request,
// which opens no window, so the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

#include <unistd.h>

#include "interfaz_del_programa.hpp"
#include "patience.hpp"
#include "programa.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "support.hpp"
#include "tracker_test_support.hpp"
// Last: Xlib's macros (None, Bool, True, ...) would spoil the headers above.
#include "x11_display.hpp"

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
    bool click_and_close_sent = false;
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

// Sends a click on `target` and the close request through the window system, as the pointer and a
// window manager send them, so that the program's next poll brings them together; false while the
// program's window is not yet viewable.
bool send_click_with_the_close(const engine::Entity& target, test_support::X11& x) {
    const std::optional<Window> w = x.window_of(::getpid());
    if (!w) return false;
    engine::Application& app = engine::Application::current();
    const engine::IntSize size = app.window_size();
    const engine::Vec2 at(target.world_position());
    const int px = static_cast<int>(std::lround((at.x / app.scene().aspect_ratio() + 0.5f) * size.width));
    const int py = static_cast<int>(std::lround((0.5f - at.y) * size.height));
    x.send_pointer_motion(*w, px, py);
    x.send_left_press(*w, px, py);
    x.request_close(*w);
    x.sync();
    return true;
}

// How the operator clicks "[Video]".
enum class Click {
    alone,           // then counts the frames after the window has closed and ends the frame loop
    with_the_close,  // in one poll with the close request; the program must end by itself
};

// Runs in every frame: presses Escape, then clicks "[Video]" on the open menu with the pointer.
class Operator final : public engine::Entity {
public:
    Operator(InterfazManager& ui, Seen& seen, Click click) : ui_(ui), seen_(seen), click_(click) {
        if (click_ == Click::with_the_close) x_.emplace();
    }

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
                if (video == nullptr || (x_ && !x_->ready())) {
                    app.quit();
                    return;
                }
                if (x_) {
                    seen_.click_and_close_sent = send_click_with_the_close(*video, *x_);
                    if (seen_.click_and_close_sent) to(Phase::after);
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
                // With the close: the program's end is what comes. Alone: the window, then the frames.
                if (click_ == Click::with_the_close || seen_.title.empty()) return;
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
    const Click click_;
    std::optional<test_support::X11> x_;  // the display, to send the click with the close
    waiting::Deadline deadline_;          // of the event the phase waits for
    Phase phase_ = Phase::start;
};

class SettingsWindowsInTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        // The program makes its own desktop toolkit, which lives to the process's end: one test a process.
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        work_.emplace(tracker::testing::fixture("tracker_fixed_output.onnx"));
        std::ofstream(*work_ / tracker::CONFIG_FILE_NAME) << R"({"camera_index": "no_camera.avi"})";
        std::ofstream(*work_ / ui_config::UI_CONFIG_FILE) << UI_CONFIG;
    }
    // Starts the program with the operator beside its interface and runs it to its end; a settings
    // window that opens is noted and closed with its "Cerrar".
    int run_program(Click click, Seen& seen, std::string& out) {
        work_->enter();
        engine::Assets::instance().set_root(QUORVEX_BIN_DIR);  // the program's files, as installed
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
            engine::spawn<Operator>(*ui, seen, click);
            return ui;
        };
        const int status = programa::Programa(std::move(opciones)).iniciar();
        g_seen = nullptr;
        out = console.str();
        std::cout << out;
        return status;
    }
    std::optional<tracker::testing::WorkFolder> work_;
};

TEST_F(SettingsWindowsInTheProgram, TheMenuOpensTheVideoWindowWhichClosesAndTheFrameLoopGoesOn) {
    Seen seen;
    std::string out;
    ASSERT_EQ(run_program(Click::alone, seen, out), EXIT_SUCCESS) << out;
    EXPECT_FALSE(seen.timed_out) << out;
    EXPECT_TRUE(seen.menu_opened);
    EXPECT_EQ(seen.platform, "xcb");
    EXPECT_EQ(seen.title, "Ajustes de Video");
    EXPECT_TRUE(seen.window_visible);
    EXPECT_TRUE(seen.closed_by_cerrar);
    EXPECT_EQ(seen.frames_after, FRAMES_AFTER);
}

// The frame that brings the close request still handles the click, but a settings window would hold
// the program open with its own event loop: none opens, and the frame loop ends.
TEST_F(SettingsWindowsInTheProgram, AClickOnVideoThatComesWithTheCloseOpensNoWindowAndTheProgramEnds) {
    Seen seen;
    std::string out;
    ASSERT_EQ(run_program(Click::with_the_close, seen, out), EXIT_SUCCESS) << out;
    EXPECT_FALSE(seen.timed_out) << out;
    EXPECT_TRUE(seen.menu_opened);
    EXPECT_TRUE(seen.click_and_close_sent);
    EXPECT_EQ(seen.title, "") << "a settings window opened";
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the desktop toolkit was made";
}

}  // namespace
}  // namespace quorvex::interface
