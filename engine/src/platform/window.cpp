// The platform window over GLFW: window, GL context, monitor queries, and events turned into the
// engine's key names (key tokens are US-layout key positions, so letters and digits ignore the
// keyboard layout and the modifiers). The only file of the engine that includes GLFW.
#include "window.hpp"
#include "../report.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quorvex::engine {

namespace {
// A function-local static, so the callback exists from its first use whatever the order of static
// setup. Its default reports each GLFW error through detail::report with its code and text. An
// empty callback silences the errors, because on_glfw_error tests it before calling.
PlatformErrorCallback& error_callback() {
    static PlatformErrorCallback cb = [](int code, std::string_view text) {
        detail::report("GLFW error " + std::to_string(code) + ": " + std::string(text));
    };
    return cb;
}
// GLFW may hand over a null description; it becomes an empty string, so a callback always gets a
// valid view.
void on_glfw_error(int code, const char* text) {
    if (auto& cb = error_callback()) cb(code, text != nullptr ? text : "");
}
}  // namespace

// Replaces the shared callback and registers the forwarding function with GLFW, so a change takes
// effect for any window, existing or later.
void set_platform_error_callback(PlatformErrorCallback callback) {
    error_callback() = std::move(callback);
    glfwSetErrorCallback(&on_glfw_error);
}

namespace detail {

namespace {
// OpenGL 3.3 core, the version the window-opening error message names.
constexpr int GL_MAJOR = 3;
constexpr int GL_MINOR = 3;
constexpr int DEPTH_BITS = 24;
// How long one wait for the window manager's events lasts while a size request is pending.
constexpr double SIZE_POLL_SECONDS = 0.005;

// Names of every GLFW key token, with the press, repeat and release event names made once.
struct KeyNames {
    // Indexed by GLFW key code. A key with no name keeps an empty string, and the key callback
    // drops events for such keys.
    std::array<std::string, GLFW_KEY_LAST + 1> base;
    // The three event names of each key, indexed by the KeyAction value as a number; left empty
    // where the key has no name.
    std::array<std::array<std::string, 3>, GLFW_KEY_LAST + 1> events;
    std::array<std::string, GLFW_MOUSE_BUTTON_LAST + 1> mouse_base;
    // Only the Press and Release slots are filled ("... down", "... up"); buttons have no repeat
    // name.
    std::array<std::array<std::string, 3>, GLFW_MOUSE_BUTTON_LAST + 1> mouse_events;
    std::string scroll_up = "scroll up";
    std::string scroll_down = "scroll down";

    // Letters and digits take their name from their offset to the first code of their range:
    // GLFW_KEY_C gives 'a' + 2, "c". Function keys and keypad digits are numbered the same way:
    // GLFW_KEY_F5 gives "f5", GLFW_KEY_KP_3 "keypad 3".
    KeyNames() {
        auto set = [&](int key, std::string name) { base[static_cast<std::size_t>(key)] = std::move(name); };
        for (int k = GLFW_KEY_A; k <= GLFW_KEY_Z; ++k)
            set(k, std::string(1, static_cast<char>('a' + (k - GLFW_KEY_A))));
        for (int k = GLFW_KEY_0; k <= GLFW_KEY_9; ++k)
            set(k, std::string(1, static_cast<char>('0' + (k - GLFW_KEY_0))));
        auto numbered = [](const char* prefix, int n) {
            return std::string(prefix).append(std::to_string(n));
        };
        for (int k = GLFW_KEY_F1; k <= GLFW_KEY_F25; ++k) set(k, numbered("f", k - GLFW_KEY_F1 + 1));
        for (int k = GLFW_KEY_KP_0; k <= GLFW_KEY_KP_9; ++k) set(k, numbered("keypad ", k - GLFW_KEY_KP_0));
        const std::pair<int, const char*> named[] = {
            {GLFW_KEY_SPACE, "space"},
            {GLFW_KEY_APOSTROPHE, "'"},
            {GLFW_KEY_COMMA, ","},
            {GLFW_KEY_MINUS, "-"},
            {GLFW_KEY_PERIOD, "."},
            {GLFW_KEY_SLASH, "/"},
            {GLFW_KEY_SEMICOLON, ";"},
            {GLFW_KEY_EQUAL, "="},
            {GLFW_KEY_LEFT_BRACKET, "["},
            {GLFW_KEY_BACKSLASH, "\\"},
            {GLFW_KEY_RIGHT_BRACKET, "]"},
            {GLFW_KEY_GRAVE_ACCENT, "`"},
            {GLFW_KEY_WORLD_1, "world 1"},
            {GLFW_KEY_WORLD_2, "world 2"},
            {GLFW_KEY_ESCAPE, "escape"},
            {GLFW_KEY_ENTER, "enter"},
            {GLFW_KEY_TAB, "tab"},
            {GLFW_KEY_BACKSPACE, "backspace"},
            {GLFW_KEY_INSERT, "insert"},
            {GLFW_KEY_DELETE, "delete"},
            {GLFW_KEY_RIGHT, "right arrow"},
            {GLFW_KEY_LEFT, "left arrow"},
            {GLFW_KEY_DOWN, "down arrow"},
            {GLFW_KEY_UP, "up arrow"},
            {GLFW_KEY_PAGE_UP, "page up"},
            {GLFW_KEY_PAGE_DOWN, "page down"},
            {GLFW_KEY_HOME, "home"},
            {GLFW_KEY_END, "end"},
            {GLFW_KEY_CAPS_LOCK, "caps lock"},
            {GLFW_KEY_SCROLL_LOCK, "scroll lock"},
            {GLFW_KEY_NUM_LOCK, "num lock"},
            {GLFW_KEY_PRINT_SCREEN, "print screen"},
            {GLFW_KEY_PAUSE, "pause"},
            {GLFW_KEY_KP_DECIMAL, "keypad ."},
            {GLFW_KEY_KP_DIVIDE, "keypad /"},
            {GLFW_KEY_KP_MULTIPLY, "keypad *"},
            {GLFW_KEY_KP_SUBTRACT, "keypad -"},
            {GLFW_KEY_KP_ADD, "keypad +"},
            {GLFW_KEY_KP_ENTER, "keypad enter"},
            {GLFW_KEY_KP_EQUAL, "keypad ="},
            {GLFW_KEY_LEFT_SHIFT, "left shift"},
            {GLFW_KEY_LEFT_CONTROL, "left control"},
            {GLFW_KEY_LEFT_ALT, "left alt"},
            {GLFW_KEY_LEFT_SUPER, "left super"},
            {GLFW_KEY_RIGHT_SHIFT, "right shift"},
            {GLFW_KEY_RIGHT_CONTROL, "right control"},
            {GLFW_KEY_RIGHT_ALT, "right alt"},
            {GLFW_KEY_RIGHT_SUPER, "right super"},
            {GLFW_KEY_MENU, "menu"},
        };
        // The named keys are set after the ranges above, so an entry here would win over a range
        // name for the same code.
        for (const auto& [k, n] : named) set(k, n);
        // Event names come from key_event_name and are made only for keys with a base name, so
        // each event later costs a lookup, not a string build.
        for (std::size_t k = 0; k < base.size(); ++k)
            if (!base[k].empty())
                for (auto a : {KeyAction::Press, KeyAction::Repeat, KeyAction::Release})
                    events[k][static_cast<std::size_t>(a)] = key_event_name(base[k], a);
        const char* mouse[] = {"left mouse", "right mouse", "middle mouse"};
        for (std::size_t b = 0; b < mouse_base.size(); ++b) {
            // The first three buttons have words; the rest are numbered from one, so index 3 is
            // "mouse 4".
            mouse_base[b] = b < 3 ? std::string(mouse[b]) : numbered("mouse ", static_cast<int>(b + 1));
            mouse_events[b][static_cast<std::size_t>(KeyAction::Press)] = mouse_base[b] + " down";
            mouse_events[b][static_cast<std::size_t>(KeyAction::Release)] = mouse_base[b] + " up";
        }
    }
};
// Built once on first use; the static's initialisation is thread-safe by the language, and the
// strings live until the program ends, so the views handed out stay valid.
const KeyNames& names() {
    static const KeyNames n;
    return n;
}

// The window is held as void* in the class; this is the one place it becomes a GLFW window again.
GLFWwindow* as_glfw(void* w) { return static_cast<GLFWwindow*>(w); }

// The primary monitor, else the first one listed, else null when none is connected; every caller
// checks for null.
GLFWmonitor* main_monitor() {
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) return m;
    int count = 0;
    GLFWmonitor** all = glfwGetMonitors(&count);
    return count > 0 ? all[0] : nullptr;
}

// Valid only because the constructor stores the Application as the window's user pointer before
// any callback is set.
Application& app_of(GLFWwindow* w) { return *static_cast<Application*>(glfwGetWindowUserPointer(w)); }
}  // namespace

// An empty view for codes outside GLFW's range, and also for codes inside it that have no name.
std::string_view glfw_key_name(int key) {
    if (key < 0 || key > GLFW_KEY_LAST) return {};
    return names().base[static_cast<std::size_t>(key)];
}

std::string_view glfw_mouse_button_name(int button) {
    if (button < 0 || button > GLFW_MOUSE_BUTTON_LAST) return {};
    return names().mouse_base[static_cast<std::size_t>(button)];
}

// The error callback goes in before glfwInit so that a failure to start is reported too.
PlatformWindow::PlatformWindow(Application& app, const AppConfig& config) : app_(app) {
    glfwSetErrorCallback(&on_glfw_error);
    if (glfwInit() != GLFW_TRUE) throw std::runtime_error("the window system could not be started");
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, GL_MAJOR);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, GL_MINOR);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, DEPTH_BITS);
    // The 3D view is multisampled in the renderer's own target (AppConfig::samples); a
    // multisampled window would only cost memory and a resolve at every swap.
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);
    if (!config.window_class.empty()) {
        glfwWindowHintString(GLFW_X11_CLASS_NAME, config.window_class.c_str());
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, config.window_class.c_str());
    }
    // x and y stay -1 unless the window is borderless fullscreen, in which case it is placed at
    // the monitor's origin with the monitor's size.
    int w = config.width, h = config.height, x = -1, y = -1;
    GLFWmonitor* monitor = main_monitor();
    if (config.borderless_fullscreen && monitor != nullptr) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        glfwGetMonitorPos(monitor, &x, &y);
        w = mode->width;
        h = mode->height;
        glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    }
    // Always a windowed-mode window (no monitor given): fullscreen here is an undecorated window
    // covering the monitor, not an exclusive mode.
    GLFWwindow* win = glfwCreateWindow(w, h, config.title.c_str(), nullptr, nullptr);
    if (win == nullptr) {
        // Undoes the glfwInit above before the throw, since no destructor runs for a constructor
        // that throws.
        glfwTerminate();
        throw std::runtime_error("the window could not be opened (OpenGL 3.3 core needed)");
    }
    window_ = win;
    // A window manager draws the frame of a framed window once it has taken the window on.
    frame_unknown_ = decorated();
    if (x >= 0) glfwSetWindowPos(win, x, y);
    glfwMakeContextCurrent(win);
    // Interval 0: a swap does not wait for the display's refresh.
    glfwSwapInterval(0);
    glfwSetWindowUserPointer(win, &app);

    // Keys with no name are ignored. Any action other than press or repeat counts as a release,
    // and the last argument says whether the key is now held.
    glfwSetKeyCallback(win, [](GLFWwindow* w, int key, int, int action, int) {
        if (key < 0 || key > GLFW_KEY_LAST || names().base[static_cast<std::size_t>(key)].empty()) return;
        const auto k = static_cast<std::size_t>(key);
        const KeyAction a = action == GLFW_PRESS    ? KeyAction::Press
                            : action == GLFW_REPEAT ? KeyAction::Repeat
                                                    : KeyAction::Release;
        app_of(w).queue_event(names().events[k][static_cast<std::size_t>(a)], names().base[k],
                              a != KeyAction::Release);
    });
    // Any action other than press counts as a release, so a button only ever gives "down" or "up".
    glfwSetMouseButtonCallback(win, [](GLFWwindow* w, int button, int action, int) {
        if (button < 0 || button > GLFW_MOUSE_BUTTON_LAST) return;
        const auto b = static_cast<std::size_t>(button);
        const bool down = action == GLFW_PRESS;
        const KeyAction a = down ? KeyAction::Press : KeyAction::Release;
        app_of(w).queue_event(names().mouse_events[b][static_cast<std::size_t>(a)], names().mouse_base[b],
                              down);
    });
    // Only the sign of the vertical offset counts: one event per callback, whatever its size;
    // horizontal scrolling is ignored.
    glfwSetScrollCallback(win, [](GLFWwindow* w, double, double dy) {
        if (dy > 0)
            app_of(w).queue_event(names().scroll_up, {}, false);
        else if (dy < 0)
            app_of(w).queue_event(names().scroll_down, {}, false);
    });
    // Maps the cursor to a frame centred on the window, y up, height spanning -0.5 to 0.5 and
    // width scaled by the aspect. In an 800 x 600 window, px = 800, py = 0 gives x = (1 - 0.5) *
    // 1.333 = 0.667 and y = 0.5.
    glfwSetCursorPosCallback(win, [](GLFWwindow* w, double px, double py) {
        int ww = 0, wh = 0;
        glfwGetWindowSize(w, &ww, &wh);
        // A minimised window can report a zero size; skipping then avoids dividing by zero.
        if (ww <= 0 || wh <= 0) return;
        const float aspect = static_cast<float>(ww) / static_cast<float>(wh);
        const Vec2 p((static_cast<float>(px) / static_cast<float>(ww) - 0.5f) * aspect,
                     0.5f - static_cast<float>(py) / static_cast<float>(wh));
        app_of(w).scene().input().set_pointer(p);
    });
    glfwSetWindowFocusCallback(win, [](GLFWwindow* w, int focused) {
        // Keys released while another window had the focus never report; forget them.
        if (!focused) app_of(w).scene().input().release_all();
    });
}

// The window goes; GLFW stays initialised, its display connection open, until the process ends (the
// next window reuses it). glfwTerminate closes the connection, and Mesa then waits for its shader
// cache writer: a thread of the lowest priority, which a busy machine may leave unscheduled for
// seconds after the window has closed.
PlatformWindow::~PlatformWindow() { glfwDestroyWindow(as_glfw(window_)); }

bool PlatformWindow::should_close() const { return glfwWindowShouldClose(as_glfw(window_)) == GLFW_TRUE; }
void PlatformWindow::poll_events() { glfwPollEvents(); }
void PlatformWindow::swap_buffers() { glfwSwapBuffers(as_glfw(window_)); }

// In screen coordinates; framebuffer_size gives pixels, which differ on a scaled display.
IntSize PlatformWindow::size() const {
    IntSize s;
    glfwGetWindowSize(as_glfw(window_), &s.width, &s.height);
    return s;
}
IntSize PlatformWindow::framebuffer_size() const {
    IntSize s;
    glfwGetFramebufferSize(as_glfw(window_), &s.width, &s.height);
    return s;
}
void PlatformWindow::set_size(int w, int h) { glfwSetWindowSize(as_glfw(window_), w, h); }
// The position rides in an IntSize: width holds x and height holds y, as in the monitor queries
// below.
IntSize PlatformWindow::position() const {
    IntSize p;
    glfwGetWindowPos(as_glfw(window_), &p.width, &p.height);
    return p;
}
void PlatformWindow::set_position(int x, int y) { glfwSetWindowPos(as_glfw(window_), x, y); }
bool PlatformWindow::decorated() const {
    return glfwGetWindowAttrib(as_glfw(window_), GLFW_DECORATED) == GLFW_TRUE;
}
// A change of frame makes its extents unknown again, so the next resize probes before trusting the
// size.
void PlatformWindow::set_decorated(bool d) {
    if (d != decorated()) frame_unknown_ = true;
    glfwSetWindowAttrib(as_glfw(window_), GLFW_DECORATED, d ? GLFW_TRUE : GLFW_FALSE);
}
// Only a maximised window is restored; otherwise nothing is asked of the window manager.
void PlatformWindow::restore() {
    if (glfwGetWindowAttrib(as_glfw(window_), GLFW_MAXIMIZED) == GLFW_TRUE)
        glfwRestoreWindow(as_glfw(window_));
}

IntSize PlatformWindow::main_monitor_size() const {
    GLFWmonitor* m = main_monitor();
    if (m == nullptr) return {};
    const GLFWvidmode* mode = glfwGetVideoMode(m);
    return mode != nullptr ? IntSize{mode->width, mode->height} : IntSize{};
}
IntSize PlatformWindow::main_monitor_position() const {
    GLFWmonitor* m = main_monitor();
    IntSize p;
    if (m != nullptr) glfwGetMonitorPos(m, &p.width, &p.height);
    return p;
}
// The part of the monitor that panels and task bars leave free; all zero when there is no monitor.
IntSize PlatformWindow::main_monitor_workarea_position() const {
    GLFWmonitor* m = main_monitor();
    IntSize p;
    if (m != nullptr) glfwGetMonitorWorkarea(m, &p.width, &p.height, nullptr, nullptr);
    return p;
}
IntSize PlatformWindow::main_monitor_workarea_size() const {
    GLFWmonitor* m = main_monitor();
    IntSize s;
    if (m != nullptr) glfwGetMonitorWorkarea(m, nullptr, nullptr, &s.width, &s.height);
    return s;
}

FrameExtents PlatformWindow::frame_extents() const {
    FrameExtents f;
    glfwGetWindowFrameSize(as_glfw(window_), &f.left, &f.top, &f.right, &f.bottom);
    return f;
}

// wait_for_size returns true at once for a size the window already has, which would clear
// frame_unknown_ before the window manager had acted. So a framed window whose frame is not yet
// known is first sent to a size one row off (800 x 600 probes 800 x 599; a height of 1 probes 2),
// then back.
bool PlatformWindow::resize(IntSize want, double max_seconds) {
    if (frame_unknown_ && decorated() && size() == want) {
        const IntSize probe{want.width, want.height > 1 ? want.height - 1 : want.height + 1};
        set_size(probe.width, probe.height);
        wait_for_size(probe, max_seconds);
    }
    set_size(want.width, want.height);
    // The probe's outcome is not checked; only the final size decides, and each of the two waits
    // may take up to max_seconds.
    const bool applied = wait_for_size(want, max_seconds);
    if (applied) frame_unknown_ = false;
    return applied;
}

// Waits for window-manager events in 5 ms slices until the size matches or the deadline passes. A
// size already matching returns true with no wait; a max_seconds of zero or less gives one check
// and then false.
bool PlatformWindow::wait_for_size(IntSize want, double max_seconds) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::duration_cast<clock::duration>(
                                          std::chrono::duration<double>(max_seconds));
    while (!(size() == want)) {
        if (clock::now() >= until) return false;
        glfwWaitEventsTimeout(SIZE_POLL_SECONDS);
    }
    return true;
}

}  // namespace detail
}  // namespace quorvex::engine
