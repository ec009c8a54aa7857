// Benchmarks of the operator overlay over the program's stadium at 1920 x 1080 with 2x multisampling
// (run under a display, e.g. xvfb-run -s "-screen 0 1920x1080x24"):
//   BM_Renderizar/<theme>  one whole rebuild (renderizar) in each interface theme
//   BM_RebuildFrame        a rebuild and the frame that draws it: what a confirmed pitch costs
//   BM_Frame/overlay:0|1   a steady frame of the stadium without and with the overlay; the time
//                          reported is the main thread's CPU time of the frame (counters: its
//                          wall time and draw calls)
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "escena.hpp"
#include "quorvex/engine/assets.hpp"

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

BENCHMARK(BM_RebuildFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Frame)
    ->ArgName("overlay")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The stadium's models and pictures, made beside the program.
    engine::Assets::instance().set_root(QUORVEX_BIN_DIR);
    const fs::path scratch = fs::temp_directory_path() / "quorvex-overlay-bench";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    {
        interface::shots::EscenaConInterfaz escena({.title = "overlay bench",
                                                    .samples = 2,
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
