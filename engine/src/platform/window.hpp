// INTERNAL. The platform window: GLFW window and GL context, its events turned into key names.
// Only platform/window.cpp includes GLFW.
#pragma once

#include "quorvex/engine/application.hpp"

#include <string_view>

namespace quorvex::engine::detail {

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

private:
    void* window_ = nullptr;  // GLFWwindow
    Application& app_;
};

// Base key name of a GLFW key token ("a", "escape", "up arrow", ...), empty for an unknown key.
std::string_view glfw_key_name(int key);
// Base name of a GLFW mouse button ("left mouse", ...), empty for an unknown one.
std::string_view glfw_mouse_button_name(int button);

}  // namespace quorvex::engine::detail
