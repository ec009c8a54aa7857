// The entry module without a window: the antialiasing read, the frame hook (debounced calibration
// save, preview refresh), the follow view, the view callbacks and the re-application of the view
// after an overlay rebuild, and start-up steps 19 to 22 with a stand-in interface manager.
#include "programa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>

#include "ball_fixture.hpp"
#include "patience.hpp"
#include "programa_detalle.hpp"
#include "programa_test_access.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/scene/entorno.hpp"
#include "scene_test_access.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::programa {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using scene::testing::BallScene;
using scene::testing::expect_color_near;
using scene::testing::expect_vec_near;
using Access = ProgramaTestAccess;
using B = scene::PelotaSoftballTestAccess;

// A program state whose scene (start-up steps 9 to 18) is built in a headless application,
// following a tracker without a camera whose calibration file lies in a temporary folder; the
// console captured.
class ProgramaEnEscena {
public:
    explicit ProgramaEnEscena(Opciones opciones = {})
        : folder(scene::testing::carpeta_temporal()), programa(en_out(std::move(opciones))) {
        programa.construir_escena(std::make_unique<engine::Application>(engine::AppConfig{.headless = true}),
                                  scene::testing::tracker_de_prueba(folder, out));
    }
    ~ProgramaEnEscena() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    tracker::RealTimeTracker& tracker() { return Access::tracker(programa); }
    engine::Application& app() { return Access::app(programa); }
    scene::PelotaSoftball& ball() { return *Access::pelota(programa); }
    scene::camaras::StadiumCamera& rig() { return Access::camara_libre(programa); }
    const std::string& modo_actual() const { return Access::modo_actual(programa); }

    fs::path folder;
    std::ostringstream out;
    Programa programa;

private:
    Opciones en_out(Opciones o) {
        o.consola = [this](std::string_view line) { out << line << '\n'; };
        return o;
    }
};

// --- antialiasing ------------------------------------------------------------------------------

TEST(ProgramaMsaa, StoredAntialiasingGivesTheSampleCount) {
    BallScene scene;  // a temporary folder and the console captured
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        int samples;
        bool error_line;
    };
    const Case cases[] = {
        {"no file", nullptr, 2, true},
        {"2x", R"({"video_settings": {"antialiasing": "2x"}})", 2, false},
        {"4x", R"({"video_settings": {"antialiasing": "4x"}})", 4, false},
        {"8x", R"({"video_settings": {"antialiasing": "8x"}})", 8, false},
        {"Apagado", R"({"video_settings": {"antialiasing": "Apagado"}})", 0, false},
        {"another text", R"({"video_settings": {"antialiasing": "16x"}})", 0, false},
        {"no antialiasing key", R"({"video_settings": {"niebla": 0.01}})", 2, false},
        {"no video_settings", R"({"theme": "Dark Glass"})", 2, false},
        {"not JSON", "{video_settings", 2, true},
        {"not an object", R"(["4x"])", 2, true},
        {"video_settings of the wrong kind", R"({"video_settings": "4x"})", 2, true},
        {"antialiasing of the wrong kind", R"({"video_settings": {"antialiasing": 4}})", 2, true},
    };
    const fs::path file = scene.folder / "ui_config.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        if (c.file != nullptr) std::ofstream(file) << c.file;
        scene.clear_console();
        EXPECT_EQ(detalle::leer_msaa(file, scene.consola()), c.samples);
        const std::string out = scene.console();
        if (c.error_line) {
            EXPECT_EQ(out.rfind("Error cargando config para MSAA: ", 0), 0u) << out;
            EXPECT_GT(out.size(), std::string("Error cargando config para MSAA: \n").size())
                << out;  // with the error's text
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

// --- frame hook ----------------------------------------------------------------------------------

class ProgramaFrameHook : public ::testing::Test {
protected:
    fs::path config() { return p.tracker().config_file(); }
    void actualizar(double ahora) { Access::actualizar(p.programa, ahora); }
    // A calibration key at wall-clock time `t`.
    void tecla(double t) {
        Access::pending_config_save(p.programa) = true;
        Access::last_config_change_time(p.programa) = t;
    }
    bool pendiente() { return Access::pending_config_save(p.programa); }
    // A camera frame waiting for the preview: a red band along the top, the rest black.
    void new_camera_frame() {
        cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        frame.rowRange(0, 16).setTo(cv::Scalar(0, 0, 255));
        tracker::RealTimeTrackerTestAccess::set_preview_source(p.tracker(), frame);
    }
    // The operator panels with a preview quad, shown (as after an overlay rebuild).
    engine::Entity& make_panels() {
        engine::Entity& root = engine::spawn<engine::Entity>(&p.app().ui());
        engine::Entity& quad = engine::spawn<engine::Entity>(&root);
        quad.set_model(engine::meshes::quad());
        Access::admin_ui(p.programa) = root;
        Access::preview_panel(p.programa) = quad;
        return quad;
    }
    ProgramaEnEscena p;
};

TEST_F(ProgramaFrameHook, CalibrationIsSavedOnceAfterHalfASecondWithoutKeys) {
    const double t0 = 1000.0;
    // A held key: its events keep moving the time of the last change.
    for (int i = 0; i < 10; ++i) {
        tecla(t0 + 0.1 * i);
        actualizar(t0 + 0.1 * i + 0.05);
        EXPECT_FALSE(fs::exists(config())) << i;
    }
    const double last = t0 + 0.9;
    actualizar(last + 0.5);  // not more than 0.5 s: not yet
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_TRUE(pendiente());
    p.tracker().update_calibration([](tracker::Calibration& m) { m.home_x = 777; });
    // The operator panels are hidden (none exist): the save is still written.
    actualizar(last + 0.51);
    ASSERT_TRUE(fs::exists(config()));
    EXPECT_FALSE(pendiente());
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(config()))["home_x"], 777);
    fs::remove(config());
    actualizar(last + 5.0);  // once per burst
    EXPECT_FALSE(fs::exists(config()));
}

TEST_F(ProgramaFrameHook, PreviewFillsOneTexturePerPanelAtMostEvery33Ms) {
    engine::Entity& panel = make_panels();
    const double t0 = 2000.0;
    actualizar(t0);  // no camera frame yet: nothing drawn, asked again
    EXPECT_EQ(panel.texture(), nullptr);
    EXPECT_EQ(Access::last_preview_update(p.programa), 0.0);

    new_camera_frame();
    actualizar(t0 + 0.001);
    const std::shared_ptr<engine::Texture> tex = panel.texture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex, Access::video_tex(p.programa));
    EXPECT_EQ(tex->width(), 480);
    EXPECT_EQ(tex->height(), 270);
    EXPECT_EQ(tex->format(), engine::PixelFormat::RGB8);
    EXPECT_EQ(tex->filter(), engine::TextureFilter::Linear);
    EXPECT_EQ(Access::last_preview_update(p.programa), t0 + 0.001);
    // The picture's first (top) row is the texture's bottom row: upside down on the panel.
    const auto bottom = tex->texel(240, 0);
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);
    const std::uint64_t version = tex->version();

    new_camera_frame();
    actualizar(t0 + 0.001 + 0.03);  // too soon
    EXPECT_EQ(tex->version(), version);
    actualizar(t0 + 0.001 + 0.034);
    EXPECT_GT(tex->version(), version);  // refilled in place
    EXPECT_EQ(panel.texture(), tex);

    // Panels hidden: the preview stands still.
    Access::admin_ui(p.programa)->set_enabled(false);
    const std::uint64_t still = tex->version();
    new_camera_frame();
    actualizar(t0 + 1.0);
    EXPECT_EQ(tex->version(), still);

    // An overlay rebuild: a new panel gets a texture of its own at the next refresh.
    engine::Entity& rebuilt = make_panels();
    actualizar(t0 + 2.0);
    ASSERT_NE(rebuilt.texture(), nullptr);
    EXPECT_NE(rebuilt.texture(), tex);
}

// No camera gives pictures (none opened at start; a camera change failed): the panel shows its own
// look without a picture and the notice, never the last picture as if it were live; a camera
// that delivers brings the picture back.
TEST_F(ProgramaFrameHook, WithoutAnOpenCameraThePreviewShowsItsNoticeInsteadOfTheLastPicture) {
    engine::Entity& panel = make_panels();
    engine::Entity& aviso = engine::spawn<engine::Entity>(Access::admin_ui(p.programa).get());
    aviso.set_enabled(false);
    Access::aviso_sin_camara(p.programa) = aviso;
    double now = 3000.0;
    actualizar(now);  // as at a start whose camera did not open
    EXPECT_TRUE(aviso.enabled());
    EXPECT_EQ(panel.texture(), nullptr);

    new_camera_frame();
    actualizar(now += 0.1);
    EXPECT_FALSE(aviso.enabled());
    ASSERT_NE(panel.texture(), nullptr);

    p.tracker().change_camera(99, 1280, 720, 30);  // /dev/video99: never a camera here
    ASSERT_FALSE(p.tracker().camera_open());
    actualizar(now += 0.1);
    EXPECT_TRUE(aviso.enabled());
    EXPECT_EQ(panel.texture(), nullptr) << "the last picture stays as if live";
    EXPECT_EQ(Access::video_tex(p.programa), nullptr);

    const fs::path video = p.folder / "camara.avi";
    tracker::testing::write_video(video, {320, 180}, 30,
                                  [](int, cv::Mat& f) { f.setTo(cv::Scalar(0, 0, 255)); });
    p.tracker().change_camera(video.string(), 1280, 720, 30);
    ASSERT_TRUE(p.tracker().camera_open());
    waiting::until(
        [&] {
            if (panel.texture() != nullptr) return true;
            actualizar(now += 0.05);
            return false;
        },
        std::chrono::milliseconds(1));
    ASSERT_NE(panel.texture(), nullptr) << "the new camera's pictures do not come";
    EXPECT_FALSE(aviso.enabled());
    p.tracker().stop();
}

// --- view callbacks ------------------------------------------------------------------------------

// The interface manager as the entry module sees it: records each btn_click and, like the real
// one, paints the buttons and applies the view through the entry module's callbacks.
class FakeManager final : public interface::InterfazManagerEntrada {
public:
    FakeManager(interface::SetCameraCallback set_camera, interface::SeguimientoCallback follow)
        : set_camera_(std::move(set_camera)), follow_(std::move(follow)) {}
    struct Click {
        std::string view;
        engine::Button* button;
        engine::Color accent, idle;
    };
    void proponer_pitcheo(float, float, bool) override {}
    std::optional<double> niebla() const override { return std::nullopt; }
    engine::Handle<engine::Entity> admin_ui() const override { return admin; }
    engine::Handle<engine::Entity> preview_panel() const override { return preview; }
    engine::Handle<engine::Entity> aviso_sin_camara() const override { return {}; }
    const std::vector<engine::Handle<engine::Button>>& cam_buttons() const override { return botones; }
    const std::string& tema_actual() const override { return tema; }
    void renderizar() override {
        events.push_back("renderizar");
        engine::Entity& root = engine::spawn<engine::Entity>(&engine::scene().ui());
        admin = root;
        preview = engine::spawn<engine::Entity>(&root);
        botones.clear();
        for (int i = 0; i < 4; ++i) botones.push_back(engine::spawn<engine::Button>("", &root));
    }
    void btn_click(std::string_view view, engine::Button* button, engine::Color accent,
                   engine::Color idle) override {
        events.push_back("btn_click " + std::string(view));
        clicks.push_back({std::string(view), button, accent, idle});
        for (auto& b : botones) b->set_color(idle);
        if (button != nullptr) button->set_color(accent);
        if (view == "Seguimiento")
            follow_();
        else
            set_camera_(view);
    }
    std::vector<std::string> events;
    std::vector<Click> clicks;
    std::string tema;
    engine::Handle<engine::Entity> admin, preview;
    std::vector<engine::Handle<engine::Button>> botones;

private:
    interface::SetCameraCallback set_camera_;
    interface::SeguimientoCallback follow_;
};

class ProgramaViews : public ::testing::Test {
protected:
    scene::camaras::StadiumCamera& rig() { return p.rig(); }
    Vec3 camera() { return p.app().camera().world_position(); }
    const std::string& modo_actual() const { return p.modo_actual(); }
    // A manager whose view buttons reach the program's callbacks.
    std::unique_ptr<FakeManager> manager() {
        return std::make_unique<FakeManager>([this](std::string_view v) { p.programa.wrapper_set_camera(v); },
                                             [this] { p.programa.wrapper_set_seguimiento(); });
    }
    ProgramaEnEscena p;
};

TEST_F(ProgramaViews, FollowViewHangsTheRigFromTheBall) {
    scene::camaras::set_camera("Cenital", rig());
    rig().set_enabled(false);
    p.programa.wrapper_set_seguimiento();
    EXPECT_EQ(modo_actual(), "Seguimiento");
    EXPECT_TRUE(rig().enabled());
    EXPECT_EQ(rig().parent(), &p.ball());
    expect_vec_near(rig().position(), {0, 0, 0});
    EXPECT_FLOAT_EQ(rig().rotation().y, 171.9f);
    EXPECT_FLOAT_EQ(rig().rotation().x, 9.35f);
    EXPECT_FLOAT_EQ(rig().zoom_target(), -25.0f);
    EXPECT_FLOAT_EQ(rig().camera_distance(), -25.0f);
    EXPECT_EQ(p.app().camera().parent(), &rig());

    // 5.5 m from the ball: about 5.4 m behind it on the pitcher's side, 0.9 m above it and
    // 0.8 m towards third base.
    const Vec3 offset = camera() - p.ball().world_position();
    EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), 5.5f, 1e-3f);
    expect_vec_near(offset, {-0.757f, 0.894f, 5.372f}, 0.01f);

    // The rig follows the ball, and the bounds do not act there.
    p.ball().set_position({0.3f, 1.0f, 5.0f});
    p.app().step(1.0 / 60.0);
    expect_vec_near(camera() - p.ball().world_position(), offset, 0.01f);
}

TEST_F(ProgramaViews, FixedViewCallbackRecordsTheViewAndAppliesIt) {
    p.programa.wrapper_set_camera("Bateador");
    EXPECT_EQ(modo_actual(), "Bateador");
    EXPECT_EQ(rig().parent(), &p.app().scene().root());
    const scene::camaras::CameraView& v = *scene::camaras::find_view("Bateador");
    expect_vec_near(rig().position(), v.pivot);
    EXPECT_FLOAT_EQ(rig().zoom_target(), v.zoom);

    // A follow-view close-up parks the rig at the plate, still in "Seguimiento"; the follow view
    // applied again takes it back to the ball.
    p.programa.wrapper_set_seguimiento();
    scene::camaras::animar_camara_fin_pitcheo(rig(), p.ball().position());
    for (int i = 0; i < 90; ++i) p.app().step(1.0 / 60.0);
    EXPECT_EQ(rig().parent(), &p.app().scene().root());
    EXPECT_EQ(modo_actual(), "Seguimiento");
    p.programa.wrapper_set_seguimiento();
    EXPECT_EQ(rig().parent(), &p.ball());
}

TEST_F(ProgramaViews, OverlayRebuildTakesThePanelsAndReappliesTheCurrentView) {
    const auto m = manager();
    FakeManager& manager = *m;
    manager.tema = "Zelmo Zen";
    manager.renderizar();
    p.programa.wrapper_set_camera("Cenital");
    // The operator orbits and zooms away from the preset.
    rig().set_rotation_y(40.0f);
    rig().set_position({3.0f, 6.0f, 2.0f});
    rig().set_zoom(-30.0f);

    p.programa.on_theme_change(manager);
    EXPECT_EQ(Access::admin_ui(p.programa), manager.admin_ui());
    EXPECT_EQ(Access::preview_panel(p.programa), manager.preview_panel());
    ASSERT_EQ(Access::cam_buttons(p.programa).size(), 4u);
    ASSERT_EQ(manager.clicks.size(), 1u);
    EXPECT_EQ(manager.clicks[0].view, "Cenital");
    EXPECT_EQ(manager.clicks[0].button, manager.cam_buttons()[2].get());
    expect_color_near(manager.clicks[0].accent, engine::color::from_hex("#0A84FF"));
    expect_color_near(manager.clicks[0].idle, engine::color::from_hex("#2C2C2E"));
    // Snapped back to the view's preset pose.
    const scene::camaras::CameraView& v = *scene::camaras::find_view("Cenital");
    expect_vec_near(rig().position(), v.pivot);
    EXPECT_FLOAT_EQ(rig().rotation().y, v.rot.y);
    EXPECT_FLOAT_EQ(rig().zoom_target(), v.zoom);

    // Under "Cyber Neon" the current view's button is pink; "Seguimiento" is the fourth button.
    manager.tema = "Cyber Neon";
    manager.renderizar();
    p.programa.wrapper_set_seguimiento();
    p.programa.on_theme_change(manager);
    ASSERT_EQ(manager.clicks.size(), 2u);
    EXPECT_EQ(manager.clicks[1].view, "Seguimiento");
    EXPECT_EQ(manager.clicks[1].button, manager.cam_buttons()[3].get());
    expect_color_near(manager.clicks[1].accent, engine::color::from_hex("#FF007F"));
    expect_color_near(manager.cam_buttons()[3]->color(), engine::color::from_hex("#FF007F"));
    expect_color_near(manager.cam_buttons()[0]->color(), engine::color::from_hex("#2C2C2E"));
    EXPECT_EQ(rig().parent(), &p.ball());
}

TEST_F(ProgramaViews, WithoutAnInterfaceTheStadiumShowsTheDefaultFieldTheme) {
    ASSERT_FALSE(p.programa.estadio().entorno_objs().base_colors.has_value());
    Access::crear_interfaz_manager(p.programa);
    EXPECT_EQ(Access::ui_manager(p.programa), nullptr);
    ASSERT_TRUE(p.programa.estadio().entorno_objs().base_colors.has_value());
    expect_color_near(p.programa.estadio().entorno_objs().base_colors->fog,
                      engine::color::from_hex("#B4D2E6"));
}

TEST(ProgramaInterfaz, ManagerIsMadeWithTheProgramsObjectsHandedOverRenderedThenTheViewReapplied) {
    FakeManager* made = nullptr;
    engine::Camera* given_camera = nullptr;
    const void* given[3] = {};  // the application, the stadium, the tracker
    Opciones opciones;
    opciones.crear_interfaz = [&](engine::Camera& camera, interface::SetCameraCallback set_camera_cb,
                                  interface::SeguimientoCallback seguimiento_cb,
                                  interface::ThemeChangeCallback theme_cb, const ContextoInterfaz& contexto) {
        given_camera = &camera;
        given[0] = &contexto.app;
        given[1] = &contexto.estadio;
        given[2] = &contexto.tracker;
        EXPECT_TRUE(static_cast<bool>(theme_cb));
        auto m = std::make_unique<FakeManager>(set_camera_cb, seguimiento_cb);
        m->tema = "Dark Glass";
        made = m.get();
        set_camera_cb("Umpire");  // the program's own callback: the current view changes
        return m;
    };
    ProgramaEnEscena p(std::move(opciones));
    Access::crear_interfaz_manager(p.programa);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(given_camera, &p.app().camera());
    EXPECT_EQ(given[0], &p.app());
    EXPECT_EQ(given[1], &p.programa.estadio());
    EXPECT_EQ(given[2], &p.tracker());
    EXPECT_EQ(Access::ui_manager(p.programa), made);
    EXPECT_EQ(B::ui_manager(p.ball()), made);
    EXPECT_EQ(scene::entorno::EstadioTestAccess::ui_manager(p.programa.estadio()), made);
    // Rendered, then the current view re-applied through btn_click.
    EXPECT_EQ(made->events, (std::vector<std::string>{"renderizar", "btn_click Umpire"}));
    EXPECT_EQ(Access::admin_ui(p.programa), made->admin_ui());
    // The follow callback handed over is the program's own too.
    made->btn_click("Seguimiento", made->cam_buttons()[3].get(), {}, {});
    EXPECT_EQ(p.modo_actual(), "Seguimiento");
    EXPECT_EQ(p.rig().parent(), &p.ball());
}

}  // namespace
}  // namespace quorvex::programa
