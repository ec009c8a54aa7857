// INTERNAL. The platform window: GLFW window and GL context, its events turned into key names.
// Only platform/window.cpp includes GLFW.
#pragma once

#include "quorvex/engine/application.hpp"

#include <string_view>

namespace quorvex::engine::detail {

// How far the window manager's frame reaches beyond the window's client area on each side.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class PlatformWindow {
public:
    // Opens the window and makes its GL 3.3 core context current. Throws std::runtime_error.
    PlatformWindow(Application& app, const AppConfig& config);
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    bool should_close() const;
    void poll_events();
    void swap_buffers();
    IntSize size() const;
    IntSize framebuffer_size() const;
    void set_size(int w, int h);
    IntSize position() const;
    void set_position(int x, int y);
    bool decorated() const;
    void set_decorated(bool d);
    void restore();
    IntSize main_monitor_size() const;
    IntSize main_monitor_position() const;
    // The part of the main monitor that windows may take (without task bars and docks): its origin
    // and size; the whole monitor without a window manager that says otherwise.
    IntSize main_monitor_workarea_position() const;
    IntSize main_monitor_workarea_size() const;
    // The window manager's frame as it stands now (none while undecorated or without a manager).
    FrameExtents frame_extents() const;
    // Asks for a size and handles the window system's events until the window has it or
    // `max_seconds` have passed; true when it has. A window manager applies a size request some
    // time after it was made, and the window's size reads as before until then. It handles the
    // window's requests in order, so once the size is applied frame_extents() reads the frame
    // of a decoration change asked for before; when the size asked for is the one the window has
    // and the decorations changed since the last applied size, one pixel less in height is asked
    // for first, to learn that frame.
    bool resize(IntSize want, double max_seconds);

private:
    bool wait_for_size(IntSize want, double max_seconds);

    void* window_ = nullptr;  // GLFWwindow
    Application& app_;
    bool frame_unknown_ = false;  // decorations changed since the last size the window took
};

// Base key name of a GLFW key token ("a", "escape", "up arrow", ...), empty for an unknown key.
std::string_view glfw_key_name(int key);
// Base name of a GLFW mouse button ("left mouse", ...), empty for an unknown one.
std::string_view glfw_mouse_button_name(int button);

}  // namespace quorvex::engine::detail
