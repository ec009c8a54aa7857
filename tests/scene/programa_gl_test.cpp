// The quorvex program started for real under the test's display, in a working folder of its own
// with a detector model from tests/data: the console lines of start-up in order, the window over
// the whole screen, the log file, and a clean end when the window is closed the way a window
// manager closes it (also with the tracker's threads running); with a broken model, the message
// and a failure status before any window.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/videoio.hpp>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartPatience = 30s;  // start-up, window included, on a slow machine
constexpr auto kExitPatience = 15s;   // from the close request to the end of the process

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Xlib, opened at run time (the test program does not link it).
class X11 {
public:
    X11() {
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib_ == nullptr) return;
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib_, name));
            ok = ok && fn != nullptr;
        };
        get(open_display, "XOpenDisplay");
        get(close_display, "XCloseDisplay");
        get(default_root, "XDefaultRootWindow");
        get(query_tree, "XQueryTree");
        get(x_free, "XFree");
        get(intern_atom, "XInternAtom");
        get(get_property, "XGetWindowProperty");
        get(send_event, "XSendEvent");
        get(flush, "XFlush");
        get(get_attributes, "XGetWindowAttributes");
        get(display_width, "XDisplayWidth");
        get(display_height, "XDisplayHeight");
        if (ok) dpy_ = open_display(nullptr);
    }
    ~X11() {
        if (dpy_ != nullptr) close_display(dpy_);
        if (lib_ != nullptr) dlclose(lib_);
    }
    bool ready() const { return dpy_ != nullptr; }

    // The viewable top-level window whose _NET_WM_PID is `pid`.
    std::optional<Window> window_of(pid_t pid) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (query_tree(dpy_, default_root(dpy_), &root_return, &parent, &children, &count) == 0) return {};
        std::optional<Window> found;
        const Atom pid_atom = intern_atom(dpy_, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (get_property(dpy_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
                data != nullptr) {
                if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                    XWindowAttributes a{};
                    if (get_attributes(dpy_, children[i], &a) != 0 && a.map_state == IsViewable) found = children[i];
                }
                x_free(data);
            }
        }
        if (children != nullptr) x_free(children);
        return found;
    }
    XWindowAttributes attributes(Window w) {
        XWindowAttributes a{};
        get_attributes(dpy_, w, &a);
        return a;
    }
    int screen_width() { return display_width(dpy_, 0); }
    int screen_height() { return display_height(dpy_, 0); }

    // What a window manager sends when the operator closes the window.
    void request_close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = intern_atom(dpy_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(intern_atom(dpy_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        send_event(dpy_, w, False, NoEventMask, &ev);
        flush(dpy_);
    }

private:
    void* lib_ = nullptr;
    Display* dpy_ = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*close_display)(Display*) = nullptr;
    Window (*default_root)(Display*) = nullptr;
    Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*x_free)(void*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                        unsigned long*, unsigned char**) = nullptr;
    Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*display_width)(Display*, int) = nullptr;
    int (*display_height)(Display*, int) = nullptr;
};

// The program running in its own working folder, its standard output and error in files there.
class Program {
public:
    explicit Program(const fs::path& work) : work_(work) {
        const std::string exe = std::string(QUORVEX_BIN_DIR) + "/quorvex";
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(work.c_str()) != 0) _exit(126);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    std::string out() const { return read_text(work_ / "stdout.txt"); }
    std::string err() const { return read_text(work_ / "stderr.txt"); }

    // The wait status once the process has ended, else nothing.
    std::optional<int> ended() {
        if (!status_) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
        }
        return status_;
    }
    // Waits up to `patience` for the end; a process still running is killed (and reported as hung).
    std::optional<int> wait_end(std::chrono::seconds patience) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
        return ended();
    }

private:
    fs::path work_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class ProgramaStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        ASSERT_TRUE(x.ready()) << "cannot open the display";
        std::string pattern = (fs::temp_directory_path() / "quorvex-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work = pattern;
        fs::create_directories(work / "assets" / "models");
    }
    void TearDown() override {
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
    }
    void use_fixture_model() {
        fs::copy_file(fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_fixed_output.onnx", model());
    }
    fs::path model() const { return work / "assets" / "models" / "best.onnx"; }

    // Runs the program until its window shows and start-up has printed `last_line`, then closes the
    // window; returns the wait status (nothing when it did not end in time).
    std::optional<int> run_and_close(const std::string& last_line, std::chrono::milliseconds linger = 500ms) {
        Program p(work);
        const auto until = std::chrono::steady_clock::now() + kStartPatience;
        std::optional<Window> win;
        while (std::chrono::steady_clock::now() < until && !p.ended()) {
            win = x.window_of(p.pid());
            if (win && p.out().find(last_line) != std::string::npos) break;
            std::this_thread::sleep_for(50ms);
        }
        out = p.out();
        EXPECT_TRUE(win.has_value()) << "no window\n" << out << p.err();
        if (!win) return p.ended();
        const XWindowAttributes a = x.attributes(*win);
        window_size = {a.width, a.height};
        std::this_thread::sleep_for(linger);  // some frames with everything running
        x.request_close(*win);
        const auto status = p.wait_end(kExitPatience);
        out = p.out();
        err = p.err();
        return status;
    }

    // `wanted` appear among `lines` in this order; an entry ending in ": " is the start of its line.
    static void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
        std::size_t at = 0;
        for (const std::string& w : wanted) {
            const bool prefix = w.size() >= 2 && w.compare(w.size() - 2, 2, ": ") == 0;
            while (at < lines.size() && !(prefix ? lines[at].rfind(w, 0) == 0 : lines[at] == w)) ++at;
            EXPECT_LT(at, lines.size()) << "missing, or out of order: " << w;
            if (at == lines.size()) return;
            ++at;
        }
    }

    X11 x;
    fs::path work;
    std::string out, err;
    std::pair<int, int> window_size{0, 0};
};

TEST_F(ProgramaStartUp, WithoutInterfaceFileAndCameraItStartsInOrderAndEndsCleanly) {
    if (fs::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera";
    use_fixture_model();
    const std::string ball_line = "🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.";
    const auto status = run_and_close(ball_line);
    ASSERT_TRUE(status.has_value()) << "did not end after its window was closed\n" << out << err;
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << out << err;

    const std::vector<std::string> lines = lines_of(out);
    // The tracker (camera, then detector), then the entry module, then the ball.
    expect_in_order(lines, {"⚠️ No se pudo abrir la cámara 0", "Cargando modelo YOLO ONNX...",
                            "✅ Motor de inferencia: ONNX Runtime (Optimizado)",
                            "Error cargando config para MSAA: ", ball_line});
    std::size_t msaa = 0;
    for (const auto& l : lines)
        if (l.rfind("Error cargando config para MSAA: ", 0) == 0) ++msaa;
    EXPECT_EQ(msaa, 1u) << out;
    EXPECT_EQ(out.find("Tracker YOLO IA iniciado"), std::string::npos);  // no camera, no threads

    // Borderless over the whole screen; the log file made in the working folder; no calibration
    // file written at the end.
    EXPECT_EQ(window_size, std::make_pair(x.screen_width(), x.screen_height()));
    EXPECT_TRUE(fs::exists(work / "quorvex_debug.log"));
    EXPECT_FALSE(fs::exists(work / "config_quorvex.json"));
    EXPECT_FALSE(fs::exists(work / "ui_config.json"));
}

TEST_F(ProgramaStartUp, EndsCleanlyWhileTheTrackersThreadsRun) {
    use_fixture_model();
    {
        // A video file as the camera: the capture and detection threads run.
        cv::VideoWriter video((work / "clip.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                              cv::Size(320, 180));
        ASSERT_TRUE(video.isOpened());
        for (int i = 0; i < 60; ++i) video.write(cv::Mat(180, 320, CV_8UC3, cv::Scalar(20, 60 + i, 20)));
    }
    std::ofstream(work / "config_quorvex.json") << R"({"camera_index": "clip.avi"})";
    std::ofstream(work / "ui_config.json") << R"({"video_settings": {"antialiasing": "4x"}})";
    const std::string before = read_text(work / "config_quorvex.json");

    const auto status = run_and_close("🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.", 1500ms);
    ASSERT_TRUE(status.has_value()) << "hung after its window was closed\n" << out << err;
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << out << err;
    EXPECT_NE(out.find("Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA)."), std::string::npos) << out;
    EXPECT_EQ(out.find("Error cargando config para MSAA"), std::string::npos) << out;
    EXPECT_EQ(read_text(work / "config_quorvex.json"), before);  // nothing saved at the end
}

TEST_F(ProgramaStartUp, BrokenDetectorModelEndsStartUpBeforeAnyWindow) {
    std::ofstream(model(), std::ios::binary) << "not an ONNX model";
    Program p(work);
    bool window_seen = false;
    const auto until = std::chrono::steady_clock::now() + kStartPatience;
    while (!p.ended() && std::chrono::steady_clock::now() < until) {
        window_seen = window_seen || x.window_of(p.pid()).has_value();
        std::this_thread::sleep_for(20ms);
    }
    const auto status = p.ended();
    ASSERT_TRUE(status.has_value()) << p.out();
    EXPECT_FALSE(window_seen);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string o = p.out();
    // The message names the model's path and the reason.
    EXPECT_NE(o.find("❌ No se pudo cargar el modelo YOLO " + fs::absolute(model()).string() + ": "), std::string::npos)
        << o;
    EXPECT_EQ(o.find("Error cargando config para MSAA"), std::string::npos) << o;  // stopped before step 3
    EXPECT_FALSE(fs::exists(work / "quorvex_debug.log"));
}

}  // namespace
