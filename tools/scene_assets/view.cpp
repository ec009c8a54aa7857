// scene_assets_view: renders the generated assets with the engine, for a person to look at: a light
// tower and its lamp heads by day and by night, a rough stadium (grass, infield, fence with its
// logos, the six towers where the stadium puts them) by day and by night with the header logo at
// its size on the overlay, the ball close up, and the fence logo on its 2.5 m quad. It applies the
// stadium's part rules to the tower and the day and night lighting of the field themes; it is a
// preview, not the stadium (which lives in scene/).
//
//   scene_assets_view <output folder> [--size WxH]     (under a display: xvfb-run -a ...)
#include "quorvex/engine/engine.hpp"
#include "quorvex/tools/usage.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace eng = quorvex::engine;
using eng::Vec3;

namespace {
// Multiplies degrees into radians, so 90 * DEGREES is about 1.571.
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;
// add_tower scales the tower model by this. The tower file stores its sizes divided by a
// TOWER_SCALE, so the tower shows its metres only while the two values agree.
constexpr float TOWER_SCALE = 0.45f;
// Frames stepped before each capture, so that the look and camera just set are drawn into the
// picture.
constexpr int WARMUP_FRAMES = 2;
constexpr quorvex::tools::Usage USAGE{"scene_assets_view",
                                      "usage: scene_assets_view <output folder> [--size WxH]\n"};

// angle is degrees round the field for on_circle, distance is metres from the origin, turn is the
// tower's yaw in degrees, and rack_height is the height of its floodlight rack.
struct Tower {
    float angle, distance, turn, rack_height;
};
// Where the stadium stands its six towers.
constexpr Tower TOWERS[] = {{-63.5f, 29, -90, 15}, {-30, 68, -30, 15}, {-10, 68, -10, 20},
                            {10, 68, 10, 20},      {30, 68, 30, 15},   {63.5f, 29, 90, 15}};

// Angle 0 lies along +z and positive angles turn towards +x. For example, angle 10 and radius 68
// give x ≈ 11.81 and z ≈ 66.97.
Vec3 on_circle(float angle, float radius, float height) {
    return {radius * std::sin(angle * DEGREES), height, radius * std::cos(angle * DEGREES)};
}

// A field theme's tints of sky, window and fog, and whether it lights the stadium for the night.
struct Look {
    // Each tint is a hex string that set_look passes to from_hex.
    const char* sky;
    const char* window;
    const char* fog;
    bool night;
};
constexpr Look DAY{"#FFFFFF", "#87CEEB", "#B4D2E6", false};     // "Clásico"
constexpr Look NIGHT{"#000000", "#000000", "#000000", true};    // "Oscuro"
constexpr Look DUSK{"#DB8365", "#D9654B", "#D99662", false};    // "Ocaso Dorado"
constexpr Look WINTER{"#9CCAE0", "#BBE3F5", "#D8EDF5", false};  // "Invierno Ártico"

// Turns a unit quad 90 degrees about x so it lies flat, then sizes it w by d. It returns the
// entity so that a caller can swap in another model and keep the scale, as the infield and circles
// do with discs.
eng::Entity& flat(eng::Entity& e, float w, float d, Vec3 at, eng::Color c) {
    e.set_model(eng::meshes::quad());
    e.set_rotation_x(90);
    e.set_scale(Vec3(w, d, 1));
    e.set_position(at);
    e.set_color(c);
    e.set_shading(eng::Shading::LitShadowed);
    return e;
}

class Preview {
public:
    explicit Preview(eng::Application& app) : app_(app) {
        sky_ = &eng::spawn<eng::Sky>();
        sky_->set_texture("cielo.png");
        sun_ = &eng::spawn<eng::DirectionalLight>();
        sun_->look_at(Vec3(1, -1, -1));
        sun_->set_shadow_film_size({200, 200});
        sun_->set_shadow_near_far(-200, 200);
        sun_->set_shadow_map_size(2048);
        sun_->set_shadows(true);
        ambient_ = &eng::spawn<eng::AmbientLight>();
        app.camera().set_fov(70);

        // The grass, infield and circles sit at -0.03, -0.02 and -0.01, so each layer lies a
        // centimetre above the one it covers.
        flat(eng::spawn<eng::Entity>(), 150, 150, {0, -0.03f, 0}, eng::color::from_hex("#2E5C31"));
        auto& infield =
            flat(eng::spawn<eng::Entity>(), 50, 50, {0, -0.02f, 16}, eng::color::from_hex("#8F653C"));
        infield.set_model(eng::meshes::disc(64));
        // One circle at the origin and one under the ball's position at z 14.02.
        for (float z : {0.0f, 14.02f}) {
            auto& circle =
                flat(eng::spawn<eng::Entity>(), 7.9f, 7.9f, {0, -0.01f, z}, eng::color::from_hex("#7A5230"));
            circle.set_model(eng::meshes::disc(32));
        }
        // Nine fence panels, every 10 degrees from -40 to 40. Each is 65 * 10.2 degrees in radians
        // ≈ 11.57 m wide, a little more than the 11.35 m arc between neighbours, so adjacent
        // panels overlap and leave no gaps.
        for (int i = -4; i <= 4; ++i) {
            const float a = 10.0f * static_cast<float>(i);
            auto& panel = eng::spawn<eng::Entity>();
            panel.set_model(eng::meshes::quad());
            panel.set_position(on_circle(a, 65, 1.75f));
            panel.set_rotation_y(a);
            panel.set_scale(Vec3(65 * 10.2f * DEGREES, 3.5f, 1));
            panel.set_color(eng::color::from_hex("#0B2410"));
            panel.set_shading(eng::Shading::LitShadowed);
            // The band is a child of the panel, so its numbers are in the panel's unit quad. y
            // 0.48 puts it near the top edge, and its 0.04 height becomes 0.14 m under the panel's
            // 3.5 m.
            auto& band = eng::spawn<eng::Entity>(&panel);
            band.set_model(eng::meshes::quad());
            band.set_position({0, 0.48f, -0.01f});
            band.set_scale(Vec3(1, 0.04f, 1));
            band.set_color({1, 1, 0, 1});
        }
        // At radius 64.9 the logos stand 0.1 m inside the panels at 65, so they are not hidden by
        // them.
        for (float a : {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}) {
            auto& logo = eng::spawn<eng::Entity>();
            logo.set_model(eng::meshes::quad());
            logo.set_position(on_circle(a, 64.9f, 1.75f));
            logo.set_rotation_y(a);
            logo.set_scale(Vec3(2.5f, 2.5f, 1));
            logo.set_double_sided(true);
            logo.set_texture("logo ulvo.png");
        }
        for (const Tower& t : TOWERS) add_tower(t);

        // The ball as the program shows it: an entity of scale 0.22 with the model at scale 5.
        auto& ball = eng::spawn<eng::Entity>();
        ball.set_position({0, 0.6f, 14.02f});
        ball.set_scale(0.22f);
        // The net scale of the ball model is 0.22 * 5 = 1.1.
        ball_model_ = &eng::spawn<eng::Entity>(&ball);
        ball_model_->set_scale(5.0f);
        ball_model_->set_model("bola.glb");
        // descendants() is read after set_model, so it reaches the parts the model brought in.
        for (eng::Entity* part : ball_model_->descendants()) part->set_shading(eng::Shading::LitShadowed);

        // The header logo at its size in the title bar, and larger beside it.
        for (float size : {0.04f, 0.12f}) {
            // Children of the UI entity. The larger logo (size above 0.05) is moved 0.12 right and
            // 0.06 down from the smaller one.
            auto& logo = eng::spawn<eng::Entity>(&app.ui());
            logo.set_model(eng::meshes::quad());
            logo.set_texture("zelmo.png");
            logo.set_scale(size);
            logo.set_position(
                {-0.8f + (size > 0.05f ? 0.12f : 0.0f), 0.475f - (size > 0.05f ? 0.06f : 0.0f), 0});
        }
    }

    // Called before every shot. The same fog density holds for every look. At night the lamp heads
    // are drawn unlit so the lens picture shows at full brightness; by day they are lit and
    // greyed, and the floodlights are set to black.
    void set_look(const Look& look) {
        const bool night = look.night;
        const eng::Color black = eng::color::black;
        sky_->set_color(eng::color::from_hex(look.sky));
        app_.scene().set_clear_color(eng::color::from_hex(look.window));
        app_.scene().set_fog_color(eng::color::from_hex(look.fog));
        app_.scene().set_fog_density(0.008f);
        sun_->set_color(night ? eng::Color{0.7f, 0.7f, 0.8f, 1} : eng::color::white);
        ambient_->set_color(night ? eng::Color{0.2f, 0.2f, 0.3f, 1} : eng::Color{0.5f, 0.5f, 0.5f, 1});
        for (eng::Entity* lamp : lamps_) {
            lamp->set_color(night ? eng::Color{1.0f, 1.0f, 0.9f, 1} : eng::Color{0.5f, 0.5f, 0.5f, 1});
            lamp->set_unlit(night);
        }
        for (eng::PointLight* light : floodlights_)
            light->set_color(night ? eng::Color{0.5f, 0.5f, 0.45f, 1} : black);
    }

    void look(Vec3 from, Vec3 at) {
        app_.camera().set_position(from);
        app_.camera().look_at(at);
    }

    eng::Entity& ball_model() { return *ball_model_; }
    std::size_t lamp_count() const { return lamps_.size(); }

private:
    // Part names are lower-cased and tested in the order focossop, focos, tubos, poste. "focossop"
    // contains "focos", so testing focos first would give the frame the lamp picture and count it
    // as a lamp. Parts matching none of the names keep the model's own material. If set_model
    // fails, the rack and its light are still added.
    void add_tower(const Tower& t) {
        auto& pole = eng::spawn<eng::Entity>();
        pole.set_position(on_circle(t.angle, t.distance, 0));
        pole.set_rotation_y(t.turn);
        pole.set_scale(TOWER_SCALE);
        if (pole.set_model("assets/models/poste.glb")) {
            for (eng::Entity* part : pole.descendants()) {
                std::string name = part->name();
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                part->set_shading(eng::Shading::LitShadowed);
                if (name.find("focossop") != std::string::npos) {
                    part->set_texture("assets/images/focossop.png");
                } else if (name.find("focos") != std::string::npos) {
                    part->set_texture("assets/images/focos.png");
                    lamps_.push_back(part);
                } else if (name.find("tubos") != std::string::npos) {
                    part->set_texture("assets/images/tubos.png");
                } else if (name.find("poste") != std::string::npos) {
                    part->set_texture("assets/images/poste.png");
                }
            }
        }
        // The rack stands above the tower's foot at rack_height, pitched 15 degrees about x and
        // turned like the tower. The light hangs 1 m below it and 1 m along its -z.
        auto& rack = eng::spawn<eng::Entity>();
        rack.set_position(on_circle(t.angle, t.distance, t.rack_height));
        rack.set_rotation({-15, t.turn, 0});
        auto& light = eng::spawn<eng::PointLight>(&rack);
        light.set_position({0, -1, -1});
        floodlights_.push_back(&light);
    }

    eng::Application& app_;
    eng::Sky* sky_ = nullptr;
    eng::DirectionalLight* sun_ = nullptr;
    eng::AmbientLight* ambient_ = nullptr;
    eng::Entity* ball_model_ = nullptr;
    std::vector<eng::Entity*> lamps_;
    std::vector<eng::PointLight*> floodlights_;
};

// Steps WARMUP_FRAMES frames, then wraps the captured RGBA bytes in a cv::Mat header without
// copying them. They are converted to BGR because imwrite expects that channel order. It returns
// false only when the file cannot be written.
bool shoot(eng::Application& app, const std::filesystem::path& file) {
    for (int i = 0; i < WARMUP_FRAMES; ++i) app.step(1.0 / 60.0);
    const eng::Image img = app.capture();
    cv::Mat rgba(img.height, img.width, CV_8UC4, const_cast<std::uint8_t*>(img.rgba.data()));
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    if (!cv::imwrite(file.string(), bgr)) {
        std::cerr << "cannot write " << file << std::endl;
        return false;
    }
    std::cout << "wrote " << file.string() << std::endl;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return 0;
    std::filesystem::path out;
    int width = 1280, height = 720;
    // The first argument that is not an option is the output folder; any further one is an error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size") {
            // --size needs a following WxH argument; without one, or if it does not parse, the
            // program stops with the usage error.
            if (i + 1 == argc || !quorvex::tools::parse_size(argv[++i], width, height))
                return USAGE.error("--size wants WIDTHxHEIGHT");
        } else if (quorvex::tools::is_option(arg) || !out.empty()) {
            return USAGE.error("unexpected argument " + arg);
        } else {
            out = arg;
        }
    }
    if (out.empty()) return USAGE.error("give the folder to write into");
    try {
        std::filesystem::create_directories(out);
        eng::Application app({.title = "scene assets",
                              .console = quorvex::stdout_console(),
                              .samples = 4,
                              .borderless_fullscreen = false,
                              .width = width,
                              .height = height});
        // The preview spawns its entities into app, so it has to be built after the application.
        Preview scene(app);
        // The third tower, at angle -10 and distance 68: x ≈ -11.81, z ≈ 66.97. The tower and lamp
        // shots aim at heights above its foot.
        const Vec3 tower3 = on_circle(TOWERS[2].angle, TOWERS[2].distance, 0);
        struct Shot {
            const char* file;
            Look look;
            Vec3 from, at;
        };
        const Shot shots[] = {
            {"stadium_day.png", DAY, {0, 6, -12}, {0, 4, 40}},
            {"stadium_night.png", NIGHT, {0, 6, -12}, {0, 4, 40}},
            {"stadium_dusk.png", DUSK, {0, 6, -12}, {0, 4, 40}},
            {"stadium_winter.png", WINTER, {0, 6, -12}, {0, 4, 40}},
            {"tower_day.png", DAY, {-7, 1.8f, 33}, tower3 + Vec3(0, 9.5f, 0)},
            {"tower_night.png", NIGHT, {-7, 1.8f, 33}, tower3 + Vec3(0, 9.5f, 0)},
            {"lamps_day.png", DAY, tower3 + Vec3(4, 12.5f, -11), tower3 + Vec3(0, 16.8f, 0)},
            {"lamps_night.png", NIGHT, tower3 + Vec3(4, 12.5f, -11), tower3 + Vec3(0, 16.8f, 0)},
            {"logo_fence.png", DAY, {0, 1.75f, 58}, {0, 1.75f, 65}},
            {"sky_up.png", DAY, {0, 1.7f, 0}, {-20, 25, 40}},
        };
        bool ok = true;
        for (const Shot& s : shots) {
            scene.set_look(s.look);
            scene.look(s.from, s.at);
            // shoot comes first in the expression, so every picture is still taken after a
            // failure, and ok stays false once any shot fails.
            ok = shoot(app, out / s.file) && ok;
        }
        // The ball shots use the day look and a fixed ball turn, so both pictures show the same
        // side of it.
        scene.set_look(DAY);
        scene.ball_model().set_rotation({30, 40, 0});
        // From the catcher's side (in the sun's shade) and from the pitcher's side (in the sun).
        scene.look({0.1f, 0.68f, 13.85f}, {0, 0.6f, 14.02f});
        ok = shoot(app, out / "ball_shade.png") && ok;
        scene.look({-0.12f, 0.7f, 14.2f}, {0, 0.6f, 14.02f});
        ok = shoot(app, out / "ball_sun.png") && ok;
        // The number of parts add_tower matched as lamp heads, over all towers whose model loaded.
        std::cout << scene.lamp_count() << " lamp heads" << std::endl;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "scene_assets_view: " << e.what() << std::endl;
        return 1;
    }
}
