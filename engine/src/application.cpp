// Application: window, frame loop and frame clock. Staged in the order of one frame:
//   events -> hand-off calls -> program update hook -> timelines -> entity updates -> render
// (the frame that brings the close request: its events only).
#include "quorvex/engine/application.hpp"

#include "platform/window.hpp"
#include "render/renderer.hpp"
#include "report.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorvex::engine {

namespace {
// The current application: part of the framework context (engine/README.md).
Application* g_app = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// Capacity of the per-frame event list, so that a normal frame never grows it.
constexpr std::size_t EVENT_CAPACITY = 256;
// Where the frame-rate counter sits until the program moves it (overlay units from the top right).
constexpr float FPS_MARGIN = 0.02f;
}  // namespace

std::array<std::uint8_t, 4> Image::pixel(int x, int y) const {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba.at(at), rgba.at(at + 1), rgba.at(at + 2), rgba.at(at + 3)};
}

Application::Application(AppConfig config) : config_(std::move(config)) {
    if (g_app != nullptr) throw std::logic_error("one Application at a time");
    // Current from here on, so that what the window, the renderer and the first text report
    // reaches this application's console.
    g_app = this;
    try {
        scene_ = std::make_unique<Scene>();
        events_.reserve(EVENT_CAPACITY);
        dispatching_.reserve(EVENT_CAPACITY);
        if (!config_.headless) {
            window_ = std::make_unique<detail::PlatformWindow>(*this, config_);
            renderer_ = std::make_unique<detail::Renderer>(config_.samples);
            samples_ = renderer_->scene_samples() > 1 ? renderer_->scene_samples() : 0;
        } else {
            headless_size_ = {config_.width, config_.height};
        }
        sync_aspect();
        fps_counter_ = &spawn<Text>("", &scene_->ui());
        fps_counter_->set_name("fps_counter");
        fps_counter_->set_origin(Vec2(0.5f, 0.5f));
        fps_counter_->set_position(Vec3(scene_->aspect_ratio() / 2 - FPS_MARGIN, 0.5f - FPS_MARGIN, 0.0f));
        fps_counter_->set_enabled(false);
    } catch (...) {
        g_app = nullptr;
        throw;
    }
}

Application::~Application() {
    // Entities hold GPU objects: free them while the context lives.
    scene_.reset();
    renderer_.reset();
    window_.reset();
    if (g_app == this) g_app = nullptr;
}

Application& Application::current() {
    if (g_app == nullptr) throw std::logic_error("no Application");
    return *g_app;
}

Application* Application::current_or_null() { return g_app; }

void detail::report(std::string_view line) {
    if (g_app != nullptr && g_app->console()) g_app->console()(line);
}

void Application::sync_aspect() {
    const IntSize s = window_ ? window_->framebuffer_size() : headless_size_;
    if (s.width <= 0 || s.height <= 0) return;
    const float before = scene_->aspect_ratio();
    scene_->set_aspect_ratio(static_cast<float>(s.width) / static_cast<float>(s.height));
    // The frame-rate counter keeps its distance from the right edge (the overlay's x spans the
    // aspect), wherever it was put.
    if (fps_counter_ != nullptr)
        fps_counter_->set_x(fps_counter_->x() + (scene_->aspect_ratio() - before) / 2);
}

void Application::queue_event(std::string_view name, std::string_view held_key, bool down) {
    events_.push_back(PendingEvent{name, held_key, down});
}

void Application::process_events() {
    dispatching_.swap(events_);
    for (const PendingEvent& ev : dispatching_) {
        if (!ev.held_key.empty()) scene_->input().set_held(ev.held_key, ev.down);
        scene_->dispatch_input(ev.name, input_hook_);
    }
    dispatching_.clear();
}

void Application::step(double dt) { frame(dt, false); }

void Application::frame(double dt, bool last) {
    dt_ = dt;
    scene_->set_frame_time(dt);
    sync_aspect();
    // 1. input: hover from the pointer, then each key event in order.
    scene_->input().begin_frame();
    scene_->update_hover();
    process_events();
    // The last frame (the close request came) ends with its input: what the events changed stands,
    // and nothing begins that the loop's end would cut short or that would hold it.
    if (last) {
        scene_->collect_garbage();
        return;
    }
    // 2. calls handed over by worker threads.
    main_queue_.drain();
    // 3. the program's frame hook.
    if (update_hook_) update_hook_();
    // 4. tweens and delayed calls.
    scene_->step_timelines(dt);
    // 5. entities, in creation order.
    scene_->update_entities();
    update_fps_counter();
    // 6. render.
    if (window_) {
        render_now();
        window_->swap_buffers();
    }
    scene_->collect_garbage();
}

void Application::update_fps_counter() {
    fps_elapsed_ += dt_;
    ++fps_frames_;
    if (fps_elapsed_ < FPS_COUNTER_INTERVAL) return;
    char buf[16];
    const double fps = fps_frames_ / fps_elapsed_;
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::lround(fps));
    (void)ec;
    fps_counter_->set_text(std::string(buf, end));
    fps_elapsed_ = 0.0;
    fps_frames_ = 0;
}

void Application::render_now() {
    renderer_->render(*scene_, window_->framebuffer_size(), profiling_, stats_);
}

bool Application::render_frame() {
    if (!window_) return false;
    sync_aspect();
    render_now();
    window_->swap_buffers();
    return true;
}

void Application::resume_after_modal() {
    std::vector<std::string> held(scene_->input().held_keys().begin(), scene_->input().held_keys().end());
    scene_->input().release_all();
    for (const std::string& key : held) inject_key(key, KeyAction::Release);
    resume_after_modal_ = true;
}

bool Application::closing() const { return window_ && window_->should_close(); }

void Application::run() {
    using clock = std::chrono::steady_clock;
    quit_ = false;
    auto last = clock::now();
    bool first = true;
    while (!quit_ && !(window_ && window_->should_close())) {
        const auto frame_start = clock::now();
        if (window_) window_->poll_events();
        double dt = first ? 0.0 : std::chrono::duration<double>(frame_start - last).count();
        if (resume_after_modal_) dt = std::min(dt, MODAL_RESUME_FRAME_SECONDS);
        resume_after_modal_ = false;
        first = false;
        last = frame_start;
        // A close request that this poll brought ends the loop once this frame's events are
        // handled (a click or key sent with it is not lost); nothing else of the frame runs: on a
        // busy machine a frame's drawing can take a second, and its hooks could begin new work.
        const bool final_frame = closing();
        frame(dt, final_frame);
        if (final_frame) break;
        if (frame_rate_limit_ > 0.0) {
            const auto until = frame_start + std::chrono::duration_cast<clock::duration>(
                                                 std::chrono::duration<double>(1.0 / frame_rate_limit_));
            std::this_thread::sleep_until(until);
        }
    }
}

// --- window control ---------------------------------------------------------------------------------

IntSize Application::window_size() const { return window_ ? window_->size() : headless_size_; }
IntSize Application::framebuffer_size() const {
    return window_ ? window_->framebuffer_size() : headless_size_;
}

IntSize Application::largest_window_size() const {
    if (!window_ || !window_->decorated()) return main_monitor_size();
    const IntSize area = window_->main_monitor_workarea_size();
    if (area.width <= 0 || area.height <= 0) return {};
    const detail::FrameExtents f = window_->frame_extents();
    return {std::max(1, area.width - f.left - f.right), std::max(1, area.height - f.top - f.bottom)};
}

IntSize Application::set_window_size(int width, int height) {
    if (width < 1 || height < 1) return window_size();
    const auto fit = [this](IntSize s) {
        const IntSize limit = largest_window_size();
        // Without a monitor to go by the size is taken as it is.
        if (limit.width > 0 && limit.height > 0)
            s = {std::min(s.width, limit.width), std::min(s.height, limit.height)};
        return s;
    };
    IntSize want = fit({width, height});
    if (!window_) {
        headless_size_ = want;
    } else {
        // The frame of decorations just turned on shows only once the size is applied.
        if (window_->resize(want, WINDOW_SETTLE_SECONDS))
            if (const IntSize fits = fit(want); !(fits == want)) window_->resize(fits, WINDOW_SETTLE_SECONDS);
    }
    sync_aspect();
    return window_size();
}

IntSize Application::window_position() const { return window_ ? window_->position() : headless_position_; }

void Application::set_window_position(int x, int y) {
    if (window_)
        window_->set_position(x, y);
    else
        headless_position_ = {x, y};
}

void Application::center_window() {
    const IntSize origin = window_ ? window_->main_monitor_workarea_position() : IntSize{};
    const IntSize area = window_ ? window_->main_monitor_workarea_size() : main_monitor_size();
    const detail::FrameExtents f = window_ ? window_->frame_extents() : detail::FrameExtents{};
    const IntSize w = window_size();
    // The window's place is that of its client area; its frame reaches beyond it.
    const int outer_w = w.width + f.left + f.right;
    const int outer_h = w.height + f.top + f.bottom;
    set_window_position(origin.width + std::max(0, (area.width - outer_w) / 2) + f.left,
                        origin.height + std::max(0, (area.height - outer_h) / 2) + f.top);
}

bool Application::window_decorated() const { return window_ ? window_->decorated() : headless_decorated_; }

void Application::set_window_decorated(bool decorated) {
    if (window_)
        window_->set_decorated(decorated);
    else
        headless_decorated_ = decorated;
}

void Application::set_borderless_fullscreen() {
    const IntSize m = main_monitor_size();
    const IntSize origin = window_ ? window_->main_monitor_position() : IntSize{};
    set_window_decorated(false);
    restore_window();
    set_window_position(origin.width, origin.height);
    set_window_size(m.width, m.height);
}

void Application::restore_window() {
    if (window_) window_->restore();
}

IntSize Application::main_monitor_size() const {
    // Headless: a 1920 x 1080 monitor stands in.
    return window_ ? window_->main_monitor_size() : IntSize{1920, 1080};
}

int Application::max_texture_size() const { return renderer_ ? renderer_->max_texture_size() : 0; }
int Application::shadow_map_size_for(int requested) const {
    return renderer_ ? renderer_->shadow_map_size_for(requested) : requested;
}

// --- tests and tools --------------------------------------------------------------------------------

namespace {
// Stable storage for the names of injected events.
std::string_view intern(std::string name) {
    static std::set<std::string, std::less<>> names;
    return *names.insert(std::move(name)).first;
}
}  // namespace

void Application::inject_key(std::string_view base_name, KeyAction action) {
    queue_event(intern(key_event_name(base_name, action)), intern(std::string(base_name)),
                action != KeyAction::Release);
}

void Application::inject_scroll(double y_offset) {
    if (y_offset > 0)
        queue_event(intern("scroll up"), {}, false);
    else if (y_offset < 0)
        queue_event(intern("scroll down"), {}, false);
}

void Application::inject_pointer(Vec2 p) { scene_->input().set_pointer(p); }

Image Application::capture() {
    if (!window_) return {};
    sync_aspect();
    render_now();
    Image img = renderer_->read_pixels(window_->framebuffer_size());
    window_->swap_buffers();
    return img;
}

}  // namespace quorvex::engine
