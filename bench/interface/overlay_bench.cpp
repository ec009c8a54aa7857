// Benchmarks of the operator overlay over the program's stadium at 1920 x 1080 with 2x multisampling
// (run under a display, e.g. xvfb-run -s "-screen 0 1920x1080x24"):
//   BM_Renderizar/<theme>  one whole rebuild (renderizar) in each interface theme
//   BM_RebuildFrame        a rebuild and the frame that draws it: what a confirmed pitch costs
//   BM_NombreLargo/chars:N a rebuild whose pitcher card names a pitcher of N characters beside a
//                          long team name, both cut to fit the card's band (chars:10, "JOSE PEREZ",
//                          fits whole)
//   BM_Frame/overlay:0|1   a steady frame of the stadium without and with the overlay; the time
//                          reported is the main thread's CPU time of the frame (counters: its
//                          wall time and draw calls)
//   BM_ProgramFrame/shadows:0|1/change:0..4
//                          a whole frame of the program's stadium and overlay (wall time) with the
//                          sun's shadows off or on at the default size (4096), while nothing changes
//                          (0), the camera's picture is refilled and the ball flies (1), the hour is
//                          changed (2), a panel is opened or closed (3) or the view turns (4) in
//                          every frame; counter
//                          process_cpu_ms: the CPU time of all the process's threads per frame (the
//                          software GL driver's included), steadier on a busy machine
//   BM_ProgramPasses/shadows:0|1/change:0..4
//                          the same with the passes timed apart (glFinish between them): counters
//                          shadow_ms, scene_ms, post_ms, overlay_ms and the parts of the kept
//                          pictures drawn again
// --samples=N sets the multisampling of the 3D view (default 2, as the program's default).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../frame_timing.hpp"
#include "escena.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/scene/pelota.hpp"
#include "quorvex/ui_config/pitcher_profile.hpp"
#include "quorvex/ui_config/video_settings.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvex;

constexpr double FRAME_TIME = 1.0 / 60.0;

interface::shots::EscenaConInterfaz* g_escena = nullptr;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the operator or the camera changes in every frame of BM_ProgramFrame.
enum class Change { Nothing, CameraAndBall, Hour, Panel, ViewTurns };

// The camera's picture in the preview panel, refilled each frame as the program does.
constexpr int PREVIEW_W = 640;
constexpr int PREVIEW_H = 360;

// Shadows as the video settings apply them ("Alta (4096)"), or none.
void set_shadows(interface::InterfazManager& ui, bool on) {
    ui.aplicar_graficos(
        ui_config::VideoSettings(ui_config::Json{{"sombras", on}, {"res_sombras", "Alta (4096)"}}));
}

engine::Slider* hour_slider(interface::InterfazManager& ui) {
    const auto& panel = ui.overlay().time_panel;
    if (!panel) return nullptr;
    for (engine::Entity* e : panel->descendants())
        if (auto* s = dynamic_cast<engine::Slider*>(e)) return s;
    return nullptr;
}

// The overlay as start-up leaves it, in the default theme, settled.
void fresh_overlay(bool shadows) {
    interface::InterfazManager& ui = g_escena->ui();
    ui.set_tema("Dark Glass");
    set_shadows(ui, shadows);
    for (int i = 0; i < 10; ++i) g_escena->app().step(FRAME_TIME);  // uploads and glyphs
}

// Makes one kind of change before every frame, on the overlay as fresh_overlay left it; undoes what
// would outlive the benchmark.
class Changes {
public:
    explicit Changes(Change what) : what_(what) {
        engine::Application& app = g_escena->app();
        interface::InterfazManager& ui = g_escena->ui();
        if (what_ == Change::CameraAndBall && ui.preview_panel()) ui.preview_panel()->set_texture(picture_);
        slider_ = hour_slider(ui);
        ball_ = app.scene().first_of<scene::PelotaSoftball>();
        rig_ = app.scene().first_of<engine::OrbitCamera>();
    }
    ~Changes() {
        interface::InterfazManager& ui = g_escena->ui();
        if (what_ == Change::Panel && frame_ % 2 != 0) ui.toggle_config_panel();
        if (what_ == Change::CameraAndBall && ui.preview_panel())
            ui.preview_panel()->set_texture(std::shared_ptr<engine::Texture>());
    }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    void operator()() {
        ++frame_;
        switch (what_) {
            case Change::Nothing:
                break;
            case Change::CameraAndBall: {
                bytes_[static_cast<std::size_t>(frame_) % bytes_.size()] ^= 0xFF;
                picture_->set_pixels(bytes_);
                // From the pitcher's plate to home plate and back.
                const float t = static_cast<float>(frame_ % 30) / 30.0f;
                if (ball_) ball_->set_position({0.0f, 1.0f + t, 14.0f * (1.0f - t)});
                break;
            }
            case Change::Hour:
                if (slider_) {
                    slider_->set_value(6.0f + static_cast<float>(frame_ % 120) * 0.1f);
                    if (slider_->on_value_changed) slider_->on_value_changed();
                }
                break;
            case Change::Panel:
                g_escena->ui().toggle_config_panel();
                break;
            case Change::ViewTurns:
                if (rig_) rig_->set_rotation_y(rig_->rotation().y + (frame_ % 2 == 0 ? 0.2f : -0.2f));
                break;
        }
    }

private:
    Change what_;
    std::shared_ptr<engine::Texture> picture_ =
        engine::Texture::create(PREVIEW_W, PREVIEW_H, engine::PixelFormat::RGB8);
    std::vector<std::uint8_t> bytes_ =
        std::vector<std::uint8_t>(static_cast<std::size_t>(PREVIEW_W) * PREVIEW_H * 3);
    engine::Slider* slider_ = nullptr;
    scene::PelotaSoftball* ball_ = nullptr;
    engine::OrbitCamera* rig_ = nullptr;
    int frame_ = 0;
};

void BM_ProgramFrame(benchmark::State& state) {
    fresh_overlay(state.range(0) != 0);
    engine::Application& app = g_escena->app();
    Changes change(static_cast<Change>(state.range(1)));
    const double cpu = bench::process_cpu_ms();
    for (auto _ : state) {
        change();
        app.step(FRAME_TIME);
    }
    state.counters["process_cpu_ms"] =
        (bench::process_cpu_ms() - cpu) / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = app.last_frame_stats().draw_calls;
}

void BM_ProgramPasses(benchmark::State& state) {
    fresh_overlay(state.range(0) != 0);
    Changes change(static_cast<Change>(state.range(1)));
    bench::timed_passes(state, g_escena->app(), FRAME_TIME, [&] { change(); });
}

void BM_Renderizar(benchmark::State& state, std::string theme) {
    interface::InterfazManager& ui = g_escena->ui();
    ui.set_tema(theme);  // outside the timing: it stores the theme and rebuilds once
    for (auto _ : state) ui.renderizar();
    g_escena->app().step(FRAME_TIME);  // frees the destroyed overlays
}

void BM_RebuildFrame(benchmark::State& state) {
    interface::InterfazManager& ui = g_escena->ui();
    ui.set_tema("Dark Glass");
    for (auto _ : state) {
        ui.renderizar();
        g_escena->app().step(FRAME_TIME);
    }
}

void BM_NombreLargo(benchmark::State& state) {
    interface::InterfazManager& ui = g_escena->ui();
    const auto chars = static_cast<std::size_t>(state.range(0));
    std::string nombre;
    while (nombre.size() < chars) nombre += "JOSE PEREZ ";
    nombre.resize(chars);
    ui.configuracion().set_perfil_pitcher(
        ui_config::PitcherProfile({{"name", nombre}, {"team", "ATLÉTICOS DE SANTO DOMINGO"}, {"photo", ""}}));
    ui.set_tema("Dark Glass");
    for (auto _ : state) ui.renderizar();
    ui.configuracion().set_perfil_pitcher(ui_config::PitcherProfile::incorporado());
    ui.renderizar();
    g_escena->app().step(FRAME_TIME);  // frees the destroyed overlays
}

void BM_Frame(benchmark::State& state) {
    interface::InterfazManager& ui = g_escena->ui();
    engine::Application& app = g_escena->app();
    ui.set_tema("Dark Glass");
    ui.renderizar();
    const bool overlay = state.range(0) != 0;
    ui.admin_ui()->set_enabled(overlay);
    ui.header_ui()->set_enabled(overlay);
    for (int i = 0; i < 10; ++i) app.step(FRAME_TIME);  // uploads and glyphs
    double wall = 0.0;
    for (auto _ : state) {
        const double cpu = thread_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        app.step(FRAME_TIME);
        state.SetIterationTime(thread_cpu_seconds() - cpu);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = app.last_frame_stats().draw_calls;
}

}  // namespace

BENCHMARK(BM_ProgramFrame)
    ->ArgNames({"shadows", "change"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProgramPasses)
    ->ArgNames({"shadows", "change"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_RebuildFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NombreLargo)
    ->ArgName("chars")
    ->Arg(10)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Frame)
    ->ArgName("overlay")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

int main(int argc, char** argv) {
    const int samples = bench::samples_option(argc, argv, 2);
    benchmark::Initialize(&argc, argv);
    // The stadium's models and pictures, made beside the program.
    engine::Assets::instance().set_root(QUORVEX_BIN_DIR);
    const fs::path scratch = fs::temp_directory_path() / "quorvex-overlay-bench";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    {
        interface::shots::EscenaConInterfaz escena({.title = "overlay bench",
                                                    .samples = samples,
                                                    .borderless_fullscreen = false,
                                                    .width = 1920,
                                                    .height = 1080},
                                                   scratch, null_console());
        g_escena = &escena;
        for (const std::string& theme : escena.ui().temas())
            benchmark::RegisterBenchmark(("BM_Renderizar/" + theme).c_str(), BM_Renderizar, theme)
                ->Unit(benchmark::kMillisecond);
        for (int i = 0; i < 10; ++i) escena.app().step(FRAME_TIME);
        benchmark::RunSpecifiedBenchmarks();
        g_escena = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
