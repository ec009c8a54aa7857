// Rendering under a display with the pixels read back: clear colour, sky, fog, unlit against lit,
// blending order, textures from bytes, shadows, the post-process shader, text.
#include "quorvex/engine/engine.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvex::engine;

namespace {
constexpr int kW = 160;
constexpr int kH = 120;

int channel(const Image& img, int x, int y, int c) { return img.pixel(x, y)[static_cast<std::size_t>(c)]; }

// A square of the given size `distance` metres straight ahead of the default camera.
Entity& quad_ahead(float distance, Color c, float size = 1.0f, float x = 0.0f) {
    Entity& q = spawn<Entity>();
    q.set_model(meshes::quad());
    q.set_position({x, 0, distance});
    q.set_scale(Vec3(size, size, 1));
    q.set_color(c);
    return q;
}
}  // namespace

class RenderTest : public testing::Test {
protected:
    Application app{
        {.title = "render test", .samples = 0, .borderless_fullscreen = false, .width = kW, .height = kH}};
    Image frame() {
        app.step(1.0 / 60.0);
        return app.capture();
    }
};

TEST_F(RenderTest, ClearColourAndSky) {
    app.scene().set_clear_color(Color(1, 0, 0, 1));
    Image img = frame();
    ASSERT_EQ(img.width, kW);
    EXPECT_EQ(img.pixel(kW / 2, kH / 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    Sky& sky = spawn<Sky>();
    sky.set_texture(
        Texture::from_pixels(1, 1, PixelFormat::RGB8, std::array<std::uint8_t, 3>{255, 255, 255}));
    sky.set_color(Color(0, 0, 1, 1));
    img = frame();
    EXPECT_EQ(img.pixel(kW / 2, kH / 2), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // behind everything
    quad_ahead(5, Color(0, 1, 0, 1)).set_unlit(true);
    img = frame();
    EXPECT_EQ(img.pixel(kW / 2, kH / 2), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(RenderTest, FogTurnsFarModelsTowardsItsColour) {
    app.scene().set_fog_color(Color(0, 0, 0, 1));
    app.scene().set_fog_density(0.05f);
    quad_ahead(5, color::white, 1.0f, -0.8f).set_unlit(true);   // left half of the view
    quad_ahead(50, color::white, 14.0f, 8.0f).set_unlit(true);  // right half, far away
    const Image img = frame();
    const int near_px = channel(img, kW / 4 + 10, kH / 2, 0);
    const int far_px = channel(img, kW / 2 + 15, kH / 2, 0);
    EXPECT_NEAR(near_px, 255 * std::exp(-0.05 * 5.0), 6.0);  // about 5 m away
    EXPECT_LT(far_px, near_px);
    EXPECT_NEAR(far_px, 255 * std::exp(-0.05 * 50.5), 8.0);
}

TEST_F(RenderTest, UnlitKeepsItsColourWhereLitTakesTheLights) {
    auto& sun = spawn<DirectionalLight>();
    sun.look_at({0, 0, 1});  // straight at the quads' front faces
    sun.set_color(Color(0.5f, 0.5f, 0.5f, 1));
    spawn<AmbientLight>().set_color(Color(0.2f, 0.2f, 0.2f, 1));
    quad_ahead(5, color::white, 2.0f, -1.2f);                 // lit
    quad_ahead(5, color::white, 2.0f, 1.2f).set_unlit(true);  // unlit
    Image img = frame();
    EXPECT_NEAR(channel(img, kW / 2 - 25, kH / 2, 1), 0.7 * 255, 3.0);
    EXPECT_EQ(channel(img, kW / 2 + 25, kH / 2, 1), 255);
    // Point lights add without fall-off unless an attenuation is set.
    auto& point = spawn<PointLight>();
    point.set_position({-1.2f, 0, -20});
    point.set_color(Color(0.3f, 0.3f, 0.3f, 1));
    img = frame();
    EXPECT_NEAR(channel(img, kW / 2 - 25, kH / 2, 1), 0.7 * 255 + 0.3 * 255 * 0.999, 4.0);
}

TEST_F(RenderTest, TransparentModelsAreBlendedBackToFront) {
    quad_ahead(10, Color(1, 0, 0, 1), 10.0f).set_unlit(true);
    // Made front first: the renderer must still draw the farther one first.
    quad_ahead(4, Color(0, 0, 1, 0.5f), 10.0f).set_unlit(true);
    quad_ahead(7, Color(0, 1, 0, 0.5f), 10.0f).set_unlit(true);
    const auto px = frame().pixel(kW / 2, kH / 2);
    EXPECT_NEAR(px[0], 64, 3);
    EXPECT_NEAR(px[1], 64, 3);
    EXPECT_NEAR(px[2], 128, 3);
}

TEST_F(RenderTest, TextureFilledFromBytesShowsItsFirstRowAtTheBottom) {
    auto tex = Texture::create(2, 2, PixelFormat::RGB8);
    tex->set_filter(TextureFilter::Nearest);
    const std::uint8_t rows[] = {255, 0, 0,   0,   255, 0,   // first row: red, green
                                 0,   0, 255, 255, 255, 0};  // second row: blue, yellow
    tex->set_pixels(rows);
    Entity& q = quad_ahead(1, color::white, 3.0f);  // fills the view
    q.set_unlit(true);
    q.set_texture(tex);
    Image img = frame();
    EXPECT_EQ(img.pixel(10, kH - 10), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));  // bottom left
    EXPECT_EQ(img.pixel(kW - 10, kH - 10), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(img.pixel(10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // top left
    // Refilled in place, every frame if need be.
    const std::uint8_t grey[12] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    tex->set_pixels(grey);
    img = frame();
    EXPECT_EQ(img.pixel(10, 10), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
}

TEST_F(RenderTest, ShadowDarkensOnlyAShadowReceivingModelAndOnlyWithShadowsOn) {
    auto& sun = spawn<DirectionalLight>();
    sun.look_at({0.5f, -1, 0});
    sun.set_color(Color(0.6f, 0.6f, 0.6f, 1));
    sun.set_shadow_film_size({20, 20});
    sun.set_shadow_near_far(-20, 20);
    sun.set_shadow_map_size(1024);
    spawn<AmbientLight>().set_color(Color(0.3f, 0.3f, 0.3f, 1));
    Entity& ground = spawn<Entity>();
    ground.set_model(meshes::quad());
    ground.set_rotation_x(90);
    ground.set_scale(Vec3(20, 20, 1));
    Entity& cube = spawn<Entity>();
    cube.set_model(meshes::cube());
    cube.set_position({0, 2, 0});
    Camera& cam = app.camera();
    cam.set_position({0, 10, 0});
    cam.set_rotation({90, 0, 0});  // straight down, +z up the picture
    // Ground point (1.4, 0, 0) lies in the cube's shadow and is not hidden by the cube.
    const int px = static_cast<int>(kW / 2 + 1.4 / (10 * std::tan(glm::radians(30.0))) * (kW / 2));
    auto sample = [&] { return channel(frame(), px, kH / 2, 1); };
    const int lit = sample();
    EXPECT_NEAR(lit, (0.3 + 0.6 * 2 / std::sqrt(5.0)) * 255, 4.0);  // sun at its slant, no shadow yet
    sun.set_shadows(true);
    EXPECT_NEAR(sample(), lit, 1.0);  // default lit shading does not receive
    ground.set_shading(Shading::LitShadowed);
    EXPECT_NEAR(sample(), 0.3 * 255, 4.0);  // only the ambient light reaches it
    sun.set_shadows(false);
    EXPECT_NEAR(sample(), lit, 1.0);
}

TEST_F(RenderTest, TheWindowNeverExceedsTheMainMonitorAndShadowMapsKeepToTheGlLimit) {
    // Beyond what a window system or a GL driver takes: the window becomes as large as the
    // monitor's work area lets a framed window be, draws, and centres inside it.
    const IntSize monitor = app.main_monitor_size();
    ASSERT_GT(monitor.width, kW);
    const IntSize got = app.set_window_size(100000, 100000);
    EXPECT_EQ(got, app.largest_window_size());
    EXPECT_EQ(app.window_size(), got);
    EXPECT_LE(got.width, monitor.width);
    EXPECT_LE(got.height, monitor.height);
    app.center_window();
    EXPECT_GE(app.window_position().width, 0);
    EXPECT_GE(app.window_position().height, 0);
    app.scene().set_clear_color(Color(0, 0, 1, 1));
    const Image img = frame();
    EXPECT_EQ(img.width, got.width);
    EXPECT_EQ(img.pixel(got.width - 1, got.height - 1), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    // A size below 1 x 1 changes nothing.
    EXPECT_EQ(app.set_window_size(0, 500), got);

    EXPECT_EQ(app.shadow_map_size_for(512), 512);
    EXPECT_EQ(app.shadow_map_size_for(2147483647), app.max_texture_size());
}

TEST_F(RenderTest, PostProcessChangesTheViewButNotTheOverlay) {
    app.scene().set_clear_color(Color(0.5f, 0.5f, 0.5f, 1));
    Entity& panel = spawn<Entity>(&app.ui());
    panel.set_model(meshes::quad());
    panel.set_scale(Vec3(0.2f, 0.2f, 1));
    panel.set_position({-0.5f, 0.3f, 0});  // top-left part of the window
    panel.set_color(Color(0.5f, 0.5f, 0.5f, 1));
    Entity& close = quad_ahead(0.5f, Color(1, 0, 0, 1), 0.4f, 0.15f);  // 0.5 m ahead, right of centre
    close.set_unlit(true);
    Image img = frame();
    const int gx = kW / 2 - 30, gy = kH / 2 + 30;  // clear colour, lower left
    const int rx = kW / 2 + 30, ry = kH / 2;       // the close quad
    EXPECT_EQ(channel(img, rx, ry, 0), 255);
    const int overlay_x = static_cast<int>((0.5f - 0.5f / (static_cast<float>(kW) / kH)) * kW);
    const int overlay_y = static_cast<int>(0.2f * kH);
    EXPECT_EQ(channel(img, overlay_x, overlay_y, 0), 128);

    // Each channel to the power 1/0.65 (the gamma step of a picture shader).
    app.camera().set_post_process({"", R"(#version 140
in vec2 texcoord;
uniform sampler2D tex;
uniform float gamma;
out vec4 color;
void main() {
    vec4 c = texture(tex, texcoord);
    color = vec4(pow(clamp(c.rgb, 0.0, 1.0), vec3(1.0 / gamma)), c.a);
})"});
    app.camera().set_shader_input("gamma", 0.65f);
    EXPECT_FLOAT_EQ(app.camera().near_clip(), Camera::POST_PROCESS_NEAR);
    img = frame();
    EXPECT_NEAR(channel(img, gx, gy, 1), std::pow(128 / 255.0, 1 / 0.65) * 255, 3.0);  // about 0.34
    EXPECT_EQ(channel(img, overlay_x, overlay_y, 0), 128);  // the overlay is drawn after it
    EXPECT_NE(channel(img, rx, ry, 0), 255);                // 0.5 m ahead: closer than the 1 m near plane
    app.camera().clear_post_process();
    img = frame();
    EXPECT_EQ(channel(img, gx, gy, 1), 128);
    EXPECT_EQ(channel(img, rx, ry, 0), 255);
}

TEST_F(RenderTest, TextIsDrawn) {
    Text& t = spawn<Text>("");
    t.set_runs({{"QUORVEX", true, std::nullopt}, {" 0.0.7", false, Color(0, 1, 0, 1)}});
    t.set_origin({0, 0});
    t.set_scale(6.0f);
    const Image img = frame();
    int white = 0, green = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto p = img.pixel(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
            if (p[1] > 120 && p[0] < 60 && p[2] < 60) ++green;  // the coloured run, edges included
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(green, 30);
}
