// Test fixture of the settings windows: a headless engine application, a tracker of its own (no
// camera, no model, its calibration file in a temporary folder), the configuration file the
// windows read and write (its writes counted as they land), scripted choosers, fake capture
// devices, and a record of every call a window makes. Test code only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "patience.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/interface_windows/camera_probe.hpp"
#include "quorvex/interface_windows/context.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

class QAbstractButton;
class QLineEdit;

namespace quorvex::interface_windows::testing {

using Json = nlohmann::ordered_json;

// The test program's one desktop runtime (QT_QPA_PLATFORM=offscreen in the tests).
QtRuntime& test_qt();

// A camera the fake devices answer for: whether it opens, the frame rate it reports, and the size
// it grants for a requested one (a size not listed is granted as asked).
struct FakeCamera {
    bool opens = true;
    double fps = 30.0;
    std::map<std::pair<int, int>, std::pair<int, int>> grants;
};

class FakeDevices final : public CaptureDevices {
public:
    std::map<int, FakeCamera> cameras;
    std::unique_ptr<CaptureDevice> open(int index) override;
    // The device numbers opened, in order.
    std::vector<int> opened();
    // While held, every open waits (the probe is still running).
    void hold();
    void release();
    bool probe_finished();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    std::vector<int> opened_;
};

// The dark and the light theme of the screenshots and the look tests: "Dark Glass", "Light Pro".
MenuColors dark_menu();
MenuColors light_menu();

class WindowsTest : public ::testing::Test {
protected:
    explicit WindowsTest(engine::AppConfig app_config = {.headless = true});
    ~WindowsTest() override;

    // What ui_config.json holds when a window opens (written there by ctx()).
    Json config = Json::object();
    // Every other call, in order: "set_tema Personalizado", "set_logo_barda 2 /x/a.png", ...
    std::vector<std::string> calls;
    std::vector<std::string> console;
    // Answers of the choosers, used in order; nothing: the operator cancels.
    std::deque<std::optional<std::string>> color_answers;
    std::deque<std::optional<std::string>> file_answers;
    // What the choosers were asked.
    std::vector<std::string> color_requests;  // "{title} {initial}"
    std::vector<std::string> file_titles;
    std::vector<std::vector<FileFilter>> file_filters;
    std::string tema = "Dark Glass";
    // The stadium's custom field colours the field theme editor starts from (its defaults).
    std::map<std::string, std::string> colores_del_estadio = {{"pasto", "#2E5C31"},    {"infield", "#8F653C"},
                                                              {"circulos", "#7A5230"}, {"barda", "#0B2410"},
                                                              {"lineas", "#FFFFFF"},   {"cielo", "#000000"}};
    bool camera_opens = true;  // what the scripted camera change answers

    std::filesystem::path dir;
    engine::Application app;
    std::ostringstream tracker_console;
    std::unique_ptr<tracker::RealTimeTracker> tracker;
    std::shared_ptr<FakeDevices> devices = std::make_shared<FakeDevices>();

    // The windows' context, its configuration read afresh from `config` whenever `config` changed
    // since the last time (the file written first, and the count of writes started again).
    SettingsContext& ctx();
    // The whole-file writes of ui_config.json since the configuration was last read.
    int writes();
    // The file as last written, parsed.
    Json saved();

private:
    std::filesystem::path config_file() const { return dir / ui_config::UI_CONFIG_FILE; }
    ui_config::ConfigUi ui_config_;
    Json loaded_;  // the `config` last read
    bool loaded_once_ = false;
    int watch_fd_ = -1;  // inotify on the folder: every write renames a new file onto ui_config.json
    int writes_ = 0;
    SettingsContext ctx_;
};

// A widget of a window by object name; fails the test when there is none.
template <class W>
W* child(QWidget& window, const char* name) {
    W* w = window.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The tests' patience in milliseconds, as Qt's waits take it.
inline int patience_ms() { return static_cast<int>(std::chrono::milliseconds(waiting::patience()).count()); }

// A window made with `args` and shown, as its opener shows it.
template <class W, class... Args>
std::unique_ptr<W> shown_window(Args&&... args) {
    auto w = std::make_unique<W>(std::forward<Args>(args)...);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), patience_ms()));
    return w;
}

// Runs `script` in the event loop of the window that an opener shows; a window still open after
// the tests' patience is closed, so that a failing script cannot hang the test.
void when_shown(std::function<void(QDialog&)> script);

void click(QWidget& window, const char* name);
void set_checked(QWidget& window, const char* name, bool on);
// Picks an entry of a list the way the operator does: opens it and clicks the entry.
void choose(QWidget& window, const char* name, const QString& entry);
// The text a read-only list shows.
QString shown_in(QWidget& window, const char* name);
void type_into(QWidget& window, const char* name, const QString& text);
// What a person sees: the colour drawn at (x, y) of the widget ("#rrggbb"); negative coordinates
// count from the right or bottom edge.
std::string pixel_of(QWidget& w, int x, int y);
// The text colour the widget's style gives it (labels, check boxes, buttons, entries).
std::string text_color_of(QWidget& w);

}  // namespace quorvex::interface_windows::testing
