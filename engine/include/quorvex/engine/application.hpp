// Application: the window, the frame loop and rendering of one scene.
// Owns: the platform window (multisampling chosen before it opens; borderless over the whole main
// monitor at start unless configured otherwise), the renderer, the frame clock with its optional
// cap, the frame-rate counter, the program's update and input hooks and the main-thread hand-off.
// One frame runs: key events (program input hook, then entities) -> hand-off calls -> program update
// hook -> tweens and delayed calls -> entities' update in creation order -> render. Without a window
// (headless) every stage but rendering runs, so tests step timelines and hooks with step(dt).
#pragma once

#include "quorvex/common/console.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/main_thread_queue.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::engine {

namespace detail {
class Renderer;
class PlatformWindow;
}  // namespace detail

struct AppConfig {
    std::string title{};
    // The window's class on the desktop (WM_CLASS, how a task bar names and groups it); empty: the
    // window system's default.
    std::string window_class{};
    // The engine's console lines (an asset not found, a model or texture that does not load, a
    // missing font, ...); empty: they are dropped.
    ConsoleSink console{};
    // Multisample count of the 3D view (0: none), drawn into a multisampled target of the
    // renderer's own; the window's framebuffer has none (the overlay and the post-process quad
    // are drawn at one sample per pixel). Fixed once the window is open.
    int samples = 0;
    // No window and no GL: every frame stage but rendering.
    bool headless = false;
    // Open undecorated at the main monitor's origin and size; else a framed width x height window.
    bool borderless_fullscreen = true;
    int width = 1280;
    int height = 720;
    bool visible = true;
};

// The last rendered frame: the wall time of its passes, measured only while profiling is on; its
// draw calls; and the part (0..1) of each picture the renderer keeps from frame to frame that it
// drew again (the rest was as the frame before left it).
struct FrameStats {
    double shadow_ms = 0.0;
    double scene_ms = 0.0;
    double post_ms = 0.0;  // the post-process pass, with the overlay's layer laid over the view
    double overlay_ms = 0.0;
    int draw_calls = 0;
    double shadow_redrawn = 0.0;
    double view_redrawn = 0.0;
    double overlay_redrawn = 0.0;
};

// Pixels read back from the window, rows from the top, RGBA.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
    // Writes the picture as a PNG file; false when it is empty or cannot be written.
    bool write_png(const std::filesystem::path& file) const;
};

struct IntSize {
    int width = 0;
    int height = 0;
    bool operator==(const IntSize&) const = default;
};

// Receives the window system's error reports (code, description); set before the Application is
// made to see start-up errors too. Default: one line on the current application's console.
using PlatformErrorCallback = std::function<void(int code, std::string_view description)>;
void set_platform_error_callback(PlatformErrorCallback callback);

class Application {
public:
    // Opens the window (unless headless). Throws std::runtime_error when it cannot.
    explicit Application(AppConfig config = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Throws std::logic_error when none exists.
    static Application& current();
    static Application* current_or_null();

    Scene& scene() { return *scene_; }
    Camera& camera() { return scene_->camera(); }
    Entity& ui() { return scene_->ui(); }
    const ConsoleSink& console() const { return config_.console; }

    // The program-wide hooks: update runs first in every frame, input gets each key event first.
    void set_update_hook(std::function<void()> hook) { update_hook_ = std::move(hook); }
    void set_input_hook(std::function<void(std::string_view)> hook) { input_hook_ = std::move(hook); }

    // Runs frames until the window is closed (or quit() is called). The frame whose poll brings the
    // close request handles that poll's input only (the pointer's hover, then each key event), so
    // that what a click or key sent with the close changes takes effect; no hand-off call, update
    // hook, timeline or entity update runs in it and nothing is drawn, and the loop ends after it.
    void run();
    // The window has been asked to close: true from the poll that brought the request on, so that
    // an input handler of the last frame can leave alone what would hold the loop (a modal window).
    bool closing() const;
    // One frame of the loop with the given frame time in seconds (renders when a window exists).
    void step(double dt);
    // Ends run() after the current frame.
    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }
    // Draws one frame now without running hooks or timelines (false when headless).
    bool render_frame();
    // Call when a modal desktop window that ran inside this frame (a click opened it) has closed:
    // every held key and mouse button is released (their " up" events reach the hooks in the next
    // frame, so the button that opened the window is not left pressed) and the next frame's time
    // is at most MODAL_RESUME_FRAME_SECONDS, so the time the window was open does not run the
    // tweens and delayed calls on at once.
    void resume_after_modal();

    // Frame time of the current frame and frame time summed over all frames, seconds.
    double dt() const { return dt_; }
    double time() const { return scene_->timelines().now(); }
    // Frames per second at most; 0 for no limit.
    void set_frame_rate_limit(double fps) { frame_rate_limit_ = fps > 0.0 ? fps : 0.0; }
    double frame_rate_limit() const { return frame_rate_limit_; }

    // A text label on the overlay root showing frames per second, hidden until shown.
    Text& fps_counter() { return *fps_counter_; }
    void set_fps_counter_visible(bool v) { fps_counter_->set_enabled(v); }
    bool fps_counter_visible() const { return fps_counter_->enabled(); }

    // --- window control (no-ops that keep the values when headless) ------------------------------
    bool has_window() const { return window_ != nullptr; }
    IntSize window_size() const;
    IntSize framebuffer_size() const;
    // The window never exceeds the main monitor, where it opens: width and height are each cut to
    // largest_window_size(); a size below 1 x 1 changes nothing. Waits until the window system
    // has applied the size (at most WINDOW_SETTLE_SECONDS); when the window manager's frame then
    // turns out not to fit (a frame just added), asks once more for the size that fits. Returns
    // the window's size after that.
    IntSize set_window_size(int width, int height);
    // The largest window that the main monitor takes: for a framed window the monitor's work area
    // less the window's frame, for an undecorated one the whole monitor; 0 x 0 without a monitor
    // (no limit then).
    IntSize largest_window_size() const;
    IntSize window_position() const;
    void set_window_position(int x, int y);
    // Centres the window with its frame on the main monitor's work area, from the size the window
    // has; a window larger than the work area keeps its frame's top-left corner inside it.
    void center_window();
    bool window_decorated() const;
    void set_window_decorated(bool decorated);
    // Undecorated, at the main monitor's origin and of its size.
    void set_borderless_fullscreen();
    // Leaves a maximised state.
    void restore_window();
    // The monitor the window system reports as primary, else the first one.
    IntSize main_monitor_size() const;
    int samples() const { return samples_; }

    MainThreadQueue& main_thread_queue() { return main_queue_; }

    // --- tests and tools ----------------------------------------------------------------------------
    // Feeds input as the window would: a key or mouse button by base name ("a", "left mouse"),
    // the wheel (positive: up), the pointer in overlay units.
    void inject_key(std::string_view base_name, KeyAction action);
    void inject_scroll(double y_offset);
    void inject_pointer(Vec2 overlay_point);
    // Renders a frame and reads the window's pixels back (empty when headless).
    Image capture();
    void set_profiling(bool on) { profiling_ = on; }
    const FrameStats& last_frame_stats() const { return stats_; }
    // GL's texture size limit (0 when headless).
    int max_texture_size() const;
    // The side of the shadow map that the renderer draws for a light asking for `requested`
    // texels (GL's limit applied; headless: `requested`).
    int shadow_map_size_for(int requested) const;

    static constexpr double FPS_COUNTER_INTERVAL = 0.5;
    // Patience for the window manager to apply a size: ends only a hang.
    static constexpr double WINDOW_SETTLE_SECONDS = 2.0;
    static constexpr double MODAL_RESUME_FRAME_SECONDS = 1.0 / 60.0;

private:
    friend class detail::PlatformWindow;
    void queue_event(std::string_view name, std::string_view held_key, bool held_down);
    void process_events();
    // One frame's stages; the `last` one (the close request came) only its input.
    void frame(double dt, bool last);
    void update_fps_counter();
    void render_now();
    void sync_aspect();

    // Names point into storage that outlives the event (static tables).
    struct PendingEvent {
        std::string_view name;
        std::string_view held_key;  // empty: no change of the held-key table
        bool down;
    };

    AppConfig config_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<detail::PlatformWindow> window_;
    std::unique_ptr<detail::Renderer> renderer_;
    std::function<void()> update_hook_;
    std::function<void(std::string_view)> input_hook_;
    MainThreadQueue main_queue_;
    std::vector<PendingEvent> events_;
    std::vector<PendingEvent> dispatching_;
    Text* fps_counter_ = nullptr;
    double dt_ = 0.0;
    double frame_rate_limit_ = 0.0;
    double fps_elapsed_ = 0.0;
    int fps_frames_ = 0;
    bool quit_ = false;
    bool resume_after_modal_ = false;
    bool profiling_ = false;
    int samples_ = 0;
    FrameStats stats_;
    // Headless stand-ins for the window's state.
    IntSize headless_size_{1280, 720};
    IntSize headless_position_{0, 0};
    bool headless_decorated_ = true;
};

}  // namespace quorvex::engine
