// Frame benchmarks of the engine (run under a display, e.g. xvfb-run -s "-screen 0 1920x1080x24"):
//   BM_Frame         a whole frame of the loop (hooks, timelines, entities, render, swap); counter
//                    process_cpu_ms: the CPU time of all the process's threads per frame (a
//                    software GL driver draws on threads of its own), steadier than the wall time
//                    on a machine busy with other work
//   BM_FramePasses   the same with the passes timed apart (glFinish between them): counters
//                    shadow_ms, scene_ms, post_ms, overlay_ms
//   BM_FrameTurning  a frame while the camera turns (the whole view drawn again, the shadow map and
//                    the overlay kept), with the passes timed apart
//   BM_HeadlessStep  the frame stages without rendering (entities, tweens, hover)
// The scene: 150 lit shadow-receiving models, 50 transparent ones, 100 overlay entities (panels,
// texts, buttons, a slider), sky, fog, sun with a 4096 shadow map, ambient and point lights.
#include "quorvex/engine/engine.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../frame_timing.hpp"

namespace eng = quorvex::engine;

namespace {
constexpr int LIT = 150;
constexpr int TRANSPARENT = 50;
constexpr int OVERLAY = 100;
constexpr int SHADOW_MAP = 4096;
constexpr double FRAME_TIME = 1.0 / 60.0;

constexpr const char* PICTURE_SHADER = R"(#version 140
in vec2 texcoord;
uniform sampler2D tex;
uniform float exposure, contrast, saturation, gamma;
out vec4 color;
void main() {
    vec4 c = texture(tex, texcoord);
    vec3 rgb = (c.rgb * exposure - 0.5) * contrast + 0.5;
    float l = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    rgb = l + (rgb - l) * saturation;
    color = vec4(pow(clamp(rgb, 0.0, 1.0), vec3(1.0 / gamma)), c.a);
})";

void build(eng::Application& app) {
    auto& s = app.scene();
    s.set_clear_color(eng::color::from_hex("#87CEEB"));
    s.set_fog_color(eng::color::from_hex("#B4D2E6"));
    s.set_fog_density(0.008f);
    eng::spawn<eng::Sky>();
    auto& sun = eng::spawn<eng::DirectionalLight>();
    sun.look_at({1, -1, -1});
    sun.set_shadow_film_size({150, 150});
    sun.set_shadow_near_far(-200, 200);
    sun.set_shadow_map_size(SHADOW_MAP);
    sun.set_shadows(true);
    eng::spawn<eng::AmbientLight>().set_color({0.5f, 0.5f, 0.5f, 1});
    for (int i = 0; i < 6; ++i) {
        auto& p = eng::spawn<eng::PointLight>();
        p.set_position({-30.0f + 12.0f * i, 15, 40});
        p.set_color({0.2f, 0.2f, 0.18f, 1});
    }
    auto& ground = eng::spawn<eng::Entity>();
    ground.set_model(eng::meshes::quad());
    ground.set_rotation_x(90);
    ground.set_scale(eng::Vec3(150, 150, 1));
    ground.set_shading(eng::Shading::LitShadowed);
    for (int i = 1; i < LIT; ++i) {
        auto& e = eng::spawn<eng::Entity>();
        e.set_model(i % 3 == 0   ? eng::meshes::sphere()
                    : i % 3 == 1 ? eng::meshes::cube()
                                 : eng::meshes::disc(32));
        e.set_position({static_cast<float>(i % 15) * 4 - 28, 0.5f, static_cast<float>(i / 15) * 6});
        e.set_color({0.3f + 0.004f * i, 0.6f, 0.4f, 1});
        e.set_shading(eng::Shading::LitShadowed);
    }
    for (int i = 0; i < TRANSPARENT; ++i) {
        auto& e = eng::spawn<eng::Entity>();
        e.set_model(eng::meshes::cube());
        e.set_position({static_cast<float>(i % 10) * 1.2f - 6, 1.5f, 2.0f + static_cast<float>(i / 10)});
        e.set_scale(eng::Vec3(0.04f, 0.04f, 0.8f));
        e.set_color({1, 1, 1, 0.47f});
    }
    auto& rig = eng::spawn<eng::OrbitCamera>();
    rig.set_position({0, 1.07f, -0.84f});
    rig.set_rotation({8, 0, 0});
    rig.set_zoom(-12);
    app.camera().set_fov(70);
    app.camera().set_post_process({"", PICTURE_SHADER});
    app.camera().set_shader_input("exposure", 1.0f);
    app.camera().set_shader_input("contrast", 1.0f);
    app.camera().set_shader_input("saturation", 1.1f);
    app.camera().set_shader_input("gamma", 0.65f);
    // Overlay: 100 entities in panels of a background, a title, buttons and a slider.
    int made = 0;
    for (int p = 0; made < OVERLAY; ++p) {
        auto& panel = eng::spawn<eng::Entity>(&app.ui());
        panel.set_model(eng::meshes::quad());
        panel.set_position(
            {-0.78f + 0.26f * static_cast<float>(p % 7), 0.35f - 0.25f * static_cast<float>(p / 7), 0});
        panel.set_scale(eng::Vec3(0.24f, 0.22f, 1));
        panel.set_color({0.12f, 0.12f, 0.14f, 0.9f});
        auto& title = eng::spawn<eng::Text>("PANEL " + std::to_string(p), &panel);
        title.set_origin({0, 0});
        title.set_position({0, 0.4f, -0.1f});
        auto& b = eng::spawn<eng::Button>("Vista " + std::to_string(p), &panel);
        b.set_position({0, 0, -0.1f});
        b.set_scale(eng::Vec3(0.8f, 0.2f, 1));
        made += 4;  // the panel, its title, the button and the button's label
    }
    app.set_fps_counter_visible(true);
}

std::unique_ptr<eng::Application> g_app;

void BM_Frame(benchmark::State& state) {
    g_app->set_profiling(false);
    const double cpu = quorvex::bench::process_cpu_ms();
    for (auto _ : state) g_app->step(FRAME_TIME);
    state.counters["process_cpu_ms"] =
        (quorvex::bench::process_cpu_ms() - cpu) / static_cast<double>(state.iterations());
    state.counters["entities"] = static_cast<double>(g_app->scene().entity_count());
    state.counters["draw_calls"] = g_app->last_frame_stats().draw_calls;
}

void BM_FramePasses(benchmark::State& state) {
    quorvex::bench::timed_passes(state, *g_app, FRAME_TIME, [] {});
}

void BM_FrameTurning(benchmark::State& state) {
    auto* rig = g_app->scene().first_of<eng::OrbitCamera>();
    int frame = 0;
    quorvex::bench::timed_passes(state, *g_app, FRAME_TIME, [&] {
        rig->set_rotation_y(rig->rotation().y + (++frame % 2 == 0 ? 0.2f : -0.2f));
    });
}

void BM_HeadlessStep(benchmark::State& state) {
    g_app.reset();  // one Application at a time: this benchmark runs last
    eng::Application app({.headless = true, .width = 1920, .height = 1080});
    build(app);
    for (auto _ : state) app.step(FRAME_TIME);
}
}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FramePasses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameTurning)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Multisampling of the 3D view: the video settings offer 0, 2, 4 and 8.
    const int samples = quorvex::bench::samples_option(argc, argv, 2);
    benchmark::Initialize(&argc, argv);
    g_app = std::make_unique<eng::Application>(eng::AppConfig{.title = "engine bench",
                                                              .samples = samples,
                                                              .borderless_fullscreen = false,
                                                              .width = 1920,
                                                              .height = 1080});
    build(*g_app);
    for (int i = 0; i < 10; ++i) g_app->step(FRAME_TIME);  // uploads and glyphs
    benchmark::AddCustomContext("samples", std::to_string(g_app->samples()));
    benchmark::RunSpecifiedBenchmarks();
    g_app.reset();
    benchmark::Shutdown();
    return 0;
}
