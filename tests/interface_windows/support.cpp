// Test fixture of the settings windows.
#include "support.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <opencv2/videoio.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>

#include "quorvex/engine/math.hpp"

namespace quorvex::interface_windows::testing {

namespace {

// A detector that returns no box for any frame, so the fixture's tracker never sees a ball.
class NoBall final : public tracker::Detector {
public:
    std::vector<tracker::Box> detect(const cv::Mat&, float) override { return {}; }
};

// Keeps the size last asked through set and answers get with the size its FakeCamera grants for
// it, or the asked size when none is listed. Example: grants {(1920,1080)→(1280,720)}; set width
// 1920, then height 1080; get width returns 1280.
class FakeDevice final : public CaptureDevice {
public:
    explicit FakeDevice(FakeCamera cam) : cam_(std::move(cam)) {}
    // Only width and height are kept; setting any other property does nothing.
    void set(int property, double value) override {
        if (property == cv::CAP_PROP_FRAME_WIDTH) asked_.first = static_cast<int>(value);
        if (property == cv::CAP_PROP_FRAME_HEIGHT) asked_.second = static_cast<int>(value);
    }
    double get(int property) override {
        const auto it = cam_.grants.find(asked_);
        // Before any set, asked_ is (0,0), so a camera with no grants reports 0x0.
        const std::pair<int, int> size = it != cam_.grants.end() ? it->second : asked_;
        if (property == cv::CAP_PROP_FRAME_WIDTH) return size.first;
        if (property == cv::CAP_PROP_FRAME_HEIGHT) return size.second;
        // Any property other than width, height and frame rate reads as 0.
        if (property == cv::CAP_PROP_FPS) return cam_.fps;
        return 0.0;
    }

private:
    FakeCamera cam_;
    std::pair<int, int> asked_{0, 0};
};

}  // namespace

QtRuntime& test_qt() {
    // Made on the first call and shared by every test of the process; its log callback drops every
    // message.
    static QtRuntime runtime([](LogLevel, std::string_view, std::string_view) {});
    return runtime;
}

// Waits while held, then records the index before looking it up, so an index with no camera, or
// whose camera does not open, still shows in opened() and gets null.
std::unique_ptr<CaptureDevice> FakeDevices::open(int index) {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups; release's notify_all ends the wait.
    cv_.wait(lock, [&] { return !held_; });
    opened_.push_back(index);
    const auto it = cameras.find(index);
    if (it == cameras.end() || !it->second.opens) return nullptr;
    return std::make_unique<FakeDevice>(it->second);
}

std::vector<int> FakeDevices::opened() {
    std::lock_guard lock(mutex_);
    return opened_;
}

void FakeDevices::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

// The flag is cleared under the lock and the waiters are woken after it is released, so they do
// not block on the mutex at once.
void FakeDevices::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    cv_.notify_all();
}

// True only while exactly PROBE_DEVICE_COUNT + 1 opens are recorded, whatever their indices; one
// more open makes it false again.
bool FakeDevices::probe_finished() {
    std::lock_guard lock(mutex_);
    return opened_.size() == PROBE_DEVICE_COUNT + 1;
}

MenuColors dark_menu() {
    return {engine::color::rgba255(30, 30, 34, 230), engine::color::rgba255(44, 44, 46)};
}
MenuColors light_menu() {
    return {engine::color::rgba255(245, 245, 250, 240), engine::color::rgba255(220, 220, 225)};
}

namespace {
// One folder per test, named after its suite and test, with whatever an earlier run left in it
// removed first.
std::filesystem::path fresh_dir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path d =
        std::filesystem::temp_directory_path() /
        ("quorvex_windows_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// The console lambda keeps a reference, so the stream must outlive the tracker; the fixture's
// tracker_console is declared before tracker and so is destroyed after it.
std::unique_ptr<tracker::RealTimeTracker> make_tracker(const std::filesystem::path& dir,
                                                       std::ostream& console) {
    tracker::TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    options.detector = std::make_unique<NoBall>();
    options.open_camera = false;
    options.console = [&console](std::string_view line) { console << line << '\n'; };
    return std::make_unique<tracker::RealTimeTracker>(0, std::move(options));
}
}  // namespace

// Members start in declaration order: dir first, since the tracker and ui_config_ read their files
// from it, and ctx_ last, since it refers to app, tracker and ui_config_.
WindowsTest::WindowsTest(engine::AppConfig app_config)
    : dir(fresh_dir()),
      app(std::move(app_config)),
      tracker(make_tracker(dir, tracker_console)),
      ui_config_(config_file(), null_console(), {}),
      ctx_{.qt = test_qt(),
           .console = [this](std::string_view line) { console.emplace_back(line); },
           .choosers = {},
           .config = ui_config_,
           .tema_actual = [this] { return tema; },
           .set_tema = [this](const std::string& n) { calls.push_back("set_tema " + n); },
           .aplicar_graficos =
               [this](const ui_config::VideoSettings& v) {
                   // The video settings' record as one line of JSON, so a test compares the whole
                   // call as text.
                   calls.push_back("aplicar_graficos " + v.record().dump());
               },
           .colores_campo = [this] { return colores_del_estadio; },
           .colores_campo_restablecer = {{"pasto", "#2E5C31"},
                                         {"infield", "#8F653C"},
                                         {"circulos", "#7A5230"},
                                         {"barda", "#0B2410"},
                                         {"lineas", "#FFFF00"},
                                         {"cielo", "#87CEEB"}},
           .set_tema_personalizado =
               [this](const std::map<std::string, std::string>& c) {
                   calls.push_back("set_tema_personalizado " + Json(c).dump());
               },
           .set_logo_barda =
               [this](const std::string& ruta, int slot) {
                   calls.push_back("set_logo_barda " + std::to_string(slot) + " " + ruta);
               },
           .app = app,
           .tracker = *tracker,
           .change_camera =
               [this](int i, int w, int h, int fps, bool fh, bool fv) {
                   // Example: i=1, 640x480, fps 30, fh false, fv true gives "change_camera 1
                   // 640x480 30 -V".
                   calls.push_back("change_camera " + std::to_string(i) + " " + std::to_string(w) + "x" +
                                   std::to_string(h) + " " + std::to_string(fps) + (fh ? " H" : " -") +
                                   (fv ? "V" : "-"));
                   // Reads camera_opens when the window calls, so a test may change it after
                   // ctx().
                   return camera_opens;
               },
           .capture_devices = devices} {
    test_qt().application();
    // Records the title and initial colour, then answers with the front of color_answers; an empty
    // queue answers nothing, as a cancel does.
    ctx_.choosers.color = [this](QWidget*, const std::string& title, const std::string& initial) {
        color_requests.push_back(title + " " + initial);
        std::optional<std::string> answer;
        if (!color_answers.empty()) {
            answer = color_answers.front();
            color_answers.pop_front();
        }
        return answer;
    };
    // The file chooser follows the same rule: its title and filters recorded, then the next queued
    // answer, nothing when the queue is empty.
    ctx_.choosers.image_file = [this](QWidget*, const std::string& title,
                                      const std::vector<FileFilter>& filters) {
        file_titles.push_back(title);
        file_filters.push_back(filters);
        std::optional<std::string> answer;
        if (!file_answers.empty()) {
            answer = file_answers.front();
            file_answers.pop_front();
        }
        return answer;
    };
}

// Wakes any open blocked by hold so it can return; remove_all takes an error code so a failure
// cannot throw out of the destructor.
WindowsTest::~WindowsTest() {
    devices->release();
    if (watch_fd_ >= 0) ::close(watch_fd_);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

SettingsContext& WindowsTest::ctx() {
    // Rewrites and rereads only on the first call or when config differs from what was last read;
    // otherwise the same context is returned and the file is left alone.
    if (loaded_once_ && config == loaded_) return ctx_;
    std::ofstream(config_file()) << ui_config::texto_ui_config(config);
    ui_config_ = ui_config::ConfigUi(config_file(), null_console(), {});
    loaded_ = config;
    loaded_once_ = true;
    // The watch is made once, on the folder rather than the file, since each write replaces the
    // file by a rename.
    if (watch_fd_ < 0) {
        watch_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Each write makes its temporary file, then renames it onto ui_config.json: the events
        // alternate, so that the queue merges none of them (it merges equal events in a row).
        EXPECT_GE(::inotify_add_watch(watch_fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    }
    // Drains the events so far, this function's own write among them, before the count restarts at
    // zero.
    writes();  // the fixture's own write is not counted
    writes_ = 0;
    return ctx_;
}

// The descriptor is nonblocking, so read returns -1 once the queue is empty and the loop ends;
// writes_ keeps adding across calls until ctx() zeroes it.
int WindowsTest::writes() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = watch_fd_ < 0 ? -1 : ::read(watch_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                std::string_view(event->name) == ui_config::UI_CONFIG_FILE)
                ++writes_;
            // An event is its header plus len bytes of name, so this steps to the next one in the
            // buffer.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return writes_;
}

// With exceptions off, a file that is not valid JSON parses to a discarded value instead of
// throwing.
Json WindowsTest::saved() {
    EXPECT_GT(writes(), 0) << "nothing was written";
    std::ifstream in(config_file());
    return Json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// Posted with a zero timer so it runs once the opener's modal loop is running and the dialog is
// the active modal widget.
void when_shown(std::function<void(QDialog&)> script) {
    QTimer::singleShot(0, [script] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (w == nullptr) {
            ADD_FAILURE() << "no window is open";
            return;
        }
        // The guard turns null if the window is destroyed, so the timeout never rejects a deleted
        // window.
        QPointer<QDialog> guard(w);
        QTimer::singleShot(patience_ms(), w, [guard] {
            if (guard) guard->reject();
        });
        script(*w);
    });
}

void click(QWidget& window, const char* name) {
    auto* b = child<QAbstractButton>(window, name);
    if (b != nullptr) QTest::mouseClick(b, Qt::LeftButton);
}

void set_checked(QWidget& window, const char* name, bool on) {
    auto* b = child<QAbstractButton>(window, name);
    // Clicks only when the state differs, so the box ends as asked; the click lands 4 pixels from
    // the left edge at half height rather than at the centre.
    if (b != nullptr && b->isChecked() != on)
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

void choose(QWidget& window, const char* name, const QString& entry) {
    auto* list = child<QComboBox>(window, name);
    if (list == nullptr) return;
    // findText gives -1 for a missing entry; the assertion then fails and returns from this
    // function.
    const int at = list->findText(entry);
    ASSERT_GE(at, 0) << entry.toStdString();
    list->showPopup();
    QAbstractItemView* view = list->view();
    // The popup must be exposed before its item rectangles can be clicked; the short wait after
    // the click lets the event loop handle it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), patience_ms()));
    const QRect item = view->visualRect(list->model()->index(at, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTest::qWait(1);
}

QString shown_in(QWidget& window, const char* name) {
    auto* list = child<QComboBox>(window, name);
    if (list == nullptr) return {};
    // With no current entry (index -1) the list shows its placeholder text.
    return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
}

void type_into(QWidget& window, const char* name, const QString& text) {
    auto* e = child<QLineEdit>(window, name);
    if (e == nullptr) return;
    e->clear();
    QTest::keyClicks(e, text);
}

std::string pixel_of(QWidget& w, int x, int y) {
    const QImage img = w.grab().toImage();
    // Example: x = -1 on a 200-pixel-wide image becomes 199, the last column.
    if (x < 0) x += img.width();
    if (y < 0) y += img.height();
    return img.pixelColor(x, y).name().toStdString();
}

std::string text_color_of(QWidget& w) {
    w.ensurePolished();
    // The role follows the widget's type: button text for buttons, text for line entries, window
    // text for the rest.
    const QPalette::ColorRole role = qobject_cast<QAbstractButton*>(&w) != nullptr ? QPalette::ButtonText
                                     : qobject_cast<QLineEdit*>(&w) != nullptr     ? QPalette::Text
                                                                                   : QPalette::WindowText;
    return w.palette().color(role).name().toStdString();
}

}  // namespace quorvex::interface_windows::testing
