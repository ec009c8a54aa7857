// What the frame benchmarks share: the --samples=N option (multisampling of the 3D view), the CPU
// time of all the process's threads (a software GL driver draws on threads of its own, and their
// time is steadier than the wall time on a machine busy with other work), and frames with their
// render passes timed apart.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "quorvex/engine/application.hpp"

namespace quorvex::bench {

// Takes --samples=N out of the arguments (before benchmark::Initialize); `fallback` without it.
inline int samples_option(int& argc, char** argv, int fallback) {
    int samples = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--samples=", 0) == 0)
            samples = std::stoi(arg.substr(10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return samples;
}

inline double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Frames of `dt` with `change` before each, the passes timed apart (glFinish between them):
// counters shadow_ms, scene_ms, post_ms, overlay_ms, the parts of the kept pictures drawn again
// (shadow_redrawn, view_redrawn, overlay_redrawn, 0..1) and the last frame's draw calls.
template <class Change>
void timed_passes(benchmark::State& state, engine::Application& app, double dt, Change change) {
    app.set_profiling(true);
    engine::FrameStats sum;
    for (auto _ : state) {
        change();
        app.step(dt);
        const engine::FrameStats& s = app.last_frame_stats();
        sum.shadow_ms += s.shadow_ms;
        sum.scene_ms += s.scene_ms;
        sum.post_ms += s.post_ms;
        sum.overlay_ms += s.overlay_ms;
        sum.shadow_redrawn += s.shadow_redrawn;
        sum.view_redrawn += s.view_redrawn;
        sum.overlay_redrawn += s.overlay_redrawn;
    }
    app.set_profiling(false);
    const double n = static_cast<double>(state.iterations());
    state.counters["shadow_ms"] = sum.shadow_ms / n;
    state.counters["scene_ms"] = sum.scene_ms / n;
    state.counters["post_ms"] = sum.post_ms / n;
    state.counters["overlay_ms"] = sum.overlay_ms / n;
    state.counters["shadow_redrawn"] = sum.shadow_redrawn / n;
    state.counters["view_redrawn"] = sum.view_redrawn / n;
    state.counters["overlay_redrawn"] = sum.overlay_redrawn / n;
    state.counters["draw_calls"] = app.last_frame_stats().draw_calls;
}

}  // namespace quorvex::bench
