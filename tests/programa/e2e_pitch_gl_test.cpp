// End to end: the program's own start-up and frame loop under the test's display, its camera a
// synthetic pitch video (tools/pitchsim) and its detector the trained model of assets/models. The
// tracker follows the pitch, the ball follows it in the stadium, the pitch end prints the flight
// line with a plate crossing close to the video's ground truth, replays it, proposes it and lights
// the strike-zone grid (seen in the grid's colours and in the rendered picture); P replays it again.
//
// The interface is a stand-in given to start-up through its factory seam: it records the proposal
// and, from its overlay build on, watches every frame after the ball's hook.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <opencv2/videoio.hpp>

#include "consola_de_prueba.hpp"
#include "patience.hpp"
#include "programa.hpp"
#include "programa_test_access.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/interface/entrada.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/pelota.hpp"
#include "scene_test_access.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::scene {
namespace {

namespace fs = std::filesystem;
using tracker::TrackerState;
using B = PelotaSoftballTestAccess;

// The scene's camera looks straight down the corridor from behind home plate, so the pitch end's
// crossing (where the track meets the strike-zone box's centre line) always comes out at the box's
// centre height there; this seed's pitch crosses the plate near that height (0.86 m), so that the
// whole crossing can be held against the ground truth.
constexpr std::uint64_t VIDEO_SEED = 13;
// The capture reads a video file as fast as it decodes, and the ball takes one sample per drawn
// frame; each frame from just before the release to just after the catch is written this many
// times, so that the flight lasts a few seconds and a software renderer still draws many frames
// of it.
constexpr int SLOW_MOTION = 30;
constexpr int FRAMES_BEFORE_RELEASE = 5;
constexpr int FRAMES_AFTER_CATCH = 10;
// A crossing measured within this many metres of the ground truth (under half the width of a cell
// of the strike-zone grid, 15 px at the plate) passes.
constexpr double CROSSING_TOLERANCE = 0.06;
// The window size the stand-in interface applies (a software renderer draws it at several frames
// a second).
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 540;
// Half sizes of the space the live ball may take (around (0, 1, 7)): the corridor's depth range
// and the mapping's height range, with room for an eased overshoot.
constexpr engine::Vec3 LIVE_BOUND{3.0f, 1.5f, 14.0f};
// A pixel of a lit cell in the rendered picture: clearly green.
constexpr int GREEN_MIN = 120;
constexpr int GREEN_MARGIN = 50;

// What the watcher saw, checked after the program has ended.
struct Seen {
    bool timed_out = false;
    std::string phase_at_timeout;
    int max_samples = 0;       // pitch samples the ball held while tracking
    float min_live_z = 99.0f;  // nearest the ball came to the plate while tracking
    std::optional<std::pair<float, float>> proposal;
    bool proposal_is_strike = false;
    bool replay_at_proposal = false;
    engine::Vec3 ball_at_proposal{0.0f};
    int lit_cell = -1;              // cell opaque in the frame of the judgement
    int green_pixels = 0;           // around the lit cell's centre in that frame's picture
    bool flash_after_ball = false;  // a ball: the backdrop flashed red
    bool auto_replay_normal_speed = false;
    engine::Vec3 ball_after_replay{0.0f};
    int tracking_frames = 0;         // frames that polled the tracker while it tracked
    bool stayed_in_stadium = true;   // the live ball never left the corridor's space
    double slow_replay_seconds = 0;  // frame time from P to the end of its replay
};

// Counts clearly green pixels in a 9 x 9 square of `img` around where `world` is drawn.
int green_around(const engine::Image& img, engine::Camera& camera, engine::Vec3 world) {
    if (img.width == 0) return 0;
    const float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
    const glm::vec4 clip = camera.projection_matrix(aspect) * camera.view_matrix() * glm::vec4(world, 1.0f);
    if (clip.w <= 0.0f) return 0;
    const int cx = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * img.width);
    const int cy = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * img.height);
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const auto p = img.pixel(x, y);
            if (p[1] >= GREEN_MIN && p[1] >= p[0] + GREEN_MARGIN && p[1] >= p[2] + GREEN_MARGIN) ++n;
        }
    return n;
}

// Runs the scenario one frame at a time after the ball's hook, then ends the frame loop.
class Watcher final : public engine::Entity {
public:
    Watcher(programa::Programa& programa, Seen& seen, const std::optional<std::pair<float, float>>& proposal,
            const bool& proposal_strike)
        : programa_(programa), seen_(seen), proposal_(proposal), proposal_strike_(proposal_strike) {}

    void update() override {
        engine::Application& app = engine::Application::current();
        scene::PelotaSoftball* ball = programa::ProgramaTestAccess::pelota(programa_);
        if (ball == nullptr) return;
        if (deadline_.passed()) {
            seen_.timed_out = true;
            seen_.phase_at_timeout = phase_names[static_cast<int>(phase_)];
            app.quit();
            return;
        }
        switch (phase_) {
            case Phase::pitch:
                if (programa::ProgramaTestAccess::tracker(programa_).get_state() == TrackerState::TRACKING &&
                    !ball->repeticion().en_repeticion()) {
                    ++seen_.tracking_frames;
                    seen_.max_samples =
                        std::max(seen_.max_samples, static_cast<int>(B::pitch_pixels(*ball).size()));
                    seen_.min_live_z = std::min(seen_.min_live_z, ball->z());
                    const engine::Vec3 p = ball->position();
                    seen_.stayed_in_stadium = seen_.stayed_in_stadium && std::abs(p.x) < LIVE_BOUND.x &&
                                              std::abs(p.y - 1.0f) < LIVE_BOUND.y &&
                                              std::abs(p.z - 7.0f) < LIVE_BOUND.z;
                }
                if (proposal_) at_hand_off(app, *ball);
                break;
            case Phase::flash:
                if (app.time() > flash_check_at_) {
                    const engine::Color fondo =
                        scene::entorno::EstadioTestAccess::obj_fondo_zona(programa_.estadio())->color();
                    seen_.flash_after_ball = fondo.r > 0.5f && fondo.g == 0.0f && fondo.a > 0.3f;
                    to(Phase::auto_replay);
                }
                [[fallthrough]];
            case Phase::auto_replay:
                if (!ball->repeticion().en_repeticion()) {
                    seen_.ball_after_replay = ball->position();
                    ball->replay_last_pitch();  // key P
                    p_pressed_at_ = app.time();
                    to(Phase::slow_replay);
                }
                break;
            case Phase::slow_replay:
                if (!ball->repeticion().en_repeticion()) {
                    seen_.slow_replay_seconds = app.time() - p_pressed_at_;
                    app.quit();
                    to(Phase::done);
                }
                break;
            case Phase::done:
                break;
        }
    }

private:
    enum class Phase { pitch, flash, auto_replay, slow_replay, done };
    // The next phase, which waits for its own event.
    void to(Phase next) {
        phase_ = next;
        deadline_.next();
    }
    static constexpr const char* phase_names[] = {"pitch", "flash", "auto_replay", "slow_replay", "done"};

    // The frame of the pitch end: the replay has started, the grid has judged and its tweens have
    // not stepped yet.
    void at_hand_off(engine::Application& app, scene::PelotaSoftball& ball) {
        seen_.proposal = proposal_;
        seen_.proposal_is_strike = proposal_strike_;
        seen_.replay_at_proposal = ball.repeticion().en_repeticion();
        seen_.auto_replay_normal_speed = !ball.repeticion().camara_lenta();
        seen_.ball_at_proposal = ball.position();
        const auto& cuadros = scene::entorno::EstadioTestAccess::obj_cuadros(programa_.estadio());
        for (std::size_t i = 0; i < cuadros.size(); ++i)
            if (cuadros[i]->color().a > 0.9f) seen_.lit_cell = static_cast<int>(i);
        if (seen_.lit_cell >= 0) {
            const engine::Entity& cell = *cuadros[static_cast<std::size_t>(seen_.lit_cell)];
            const engine::Image img = app.capture();
            seen_.green_pixels = green_around(img, app.camera(), cell.world_position());
            to(Phase::auto_replay);
        } else {
            flash_check_at_ = app.time() + 0.15;
            to(Phase::flash);
        }
    }

    programa::Programa& programa_;
    Seen& seen_;
    const std::optional<std::pair<float, float>>& proposal_;
    const bool& proposal_strike_;
    waiting::Deadline deadline_;  // of the event the phase waits for
    Phase phase_ = Phase::pitch;
    double flash_check_at_ = 0.0;
    double p_pressed_at_ = 0.0;
};

// The interface as start-up sees it: no panels; view requests go straight to the entry module's
// callbacks; the first overlay build starts the watcher.
class StandInInterface final : public interface::InterfazManagerEntrada {
public:
    StandInInterface(programa::Programa& programa, Seen& seen, interface::SetCameraCallback set_camera,
                     interface::SeguimientoCallback follow)
        : programa_(programa), seen_(seen), set_camera_(std::move(set_camera)), follow_(std::move(follow)) {}
    void proponer_pitcheo(float final_x, float final_y, bool is_strike) override {
        proposal_ = std::make_pair(final_x, final_y);
        strike_ = is_strike;
    }
    std::optional<double> niebla() const override { return std::nullopt; }
    engine::Handle<engine::Entity> admin_ui() const override { return {}; }
    engine::Handle<engine::Entity> preview_panel() const override { return {}; }
    engine::Handle<engine::Entity> aviso_sin_camara() const override { return {}; }
    const std::vector<engine::Handle<engine::Button>>& cam_buttons() const override { return sin_botones_; }
    const std::string& tema_actual() const override { return tema_; }
    void renderizar() override {
        if (watcher_) return;
        watcher_ = engine::spawn<Watcher>(programa_, seen_, proposal_, strike_);
        // The operator's saved window size, as the interface manager applies it at start.
        engine::Application::current().set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
    }
    void btn_click(std::string_view view_name, engine::Button*, engine::Color, engine::Color) override {
        if (view_name == "Seguimiento")
            follow_();
        else
            set_camera_(view_name);
    }

private:
    programa::Programa& programa_;
    Seen& seen_;
    interface::SetCameraCallback set_camera_;
    interface::SeguimientoCallback follow_;
    const std::string tema_ = "Zelmo Zen";
    const std::vector<engine::Handle<engine::Button>> sin_botones_;
    std::optional<std::pair<float, float>> proposal_;
    bool strike_ = false;
    engine::Handle<Watcher> watcher_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class PitchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        work_.emplace(fs::path(QUORVEX_SOURCE_DIR) / tracker::MODEL_ASSET);
    }

    // The synthetic video and its ground truth, then the pitch slowed down into the camera's file.
    nlohmann::json make_video() {
        const fs::path tool = fs::path(QUORVEX_BIN_DIR) / "quorvex-pitchsim";
        const std::string command = "'" + tool.string() + "' '" + (*work_ / "pitch.avi").string() + "' '" +
                                    (*work_ / "pitch.json").string() + "' --seed " +
                                    std::to_string(VIDEO_SEED) + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(*work_ / "pitch.json");
        nlohmann::json truth = nlohmann::json::parse(in);
        const int from = truth["pitches"][0]["release_frame"].get<int>() - FRAMES_BEFORE_RELEASE;
        const int to = truth["pitches"][0]["last_frame"].get<int>() + FRAMES_AFTER_CATCH;

        cv::VideoCapture source((*work_ / "pitch.avi").string());
        EXPECT_TRUE(source.isOpened());
        cv::VideoWriter slowed((*work_ / "camera.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                               truth["fps"].get<double>(),
                               cv::Size(truth["width"].get<int>(), truth["height"].get<int>()));
        EXPECT_TRUE(slowed.isOpened());
        cv::Mat frame;
        for (int i = 0; source.read(frame); ++i) {
            const int copies = i >= from && i <= to ? SLOW_MOTION : 1;
            for (int c = 0; c < copies; ++c) slowed.write(frame);
        }
        return truth;
    }

    std::optional<tracker::testing::WorkFolder> work_;
};

TEST_F(PitchEndToEnd, TrackedPitchIsFlownJudgedProposedAndReplayed) {
    const nlohmann::json truth = make_video();
    ASSERT_FALSE(HasFailure());
    // The default calibration is the scene's; the camera is the slowed video.
    std::ofstream(*work_ / tracker::CONFIG_FILE_NAME) << R"({"camera_index": "camera.avi"})";
    std::ofstream(*work_ / "ui_config.json") << R"({"video_settings": {"antialiasing": "2x"}})";
    work_->enter();
    // The program's files are found below its own folder, as for the installed program.
    engine::Assets::instance().set_root(QUORVEX_BIN_DIR);

    Seen seen;
    programa::Programa* el_programa = nullptr;
    programa::Opciones opciones;
    opciones.crear_interfaz = [&](engine::Camera&, interface::SetCameraCallback set_camera,
                                  interface::SeguimientoCallback follow, interface::ThemeChangeCallback,
                                  const programa::ContextoInterfaz&) {
        return std::make_unique<StandInInterface>(*el_programa, seen, std::move(set_camera),
                                                  std::move(follow));
    };
    testing::ConsolaDePrueba consola;  // the updater prints from its own thread too
    opciones.consola = consola.sink();
    programa::Programa programa(std::move(opciones));
    el_programa = &programa;
    const int status = programa.iniciar();
    const std::string out = consola.texto();
    std::cout << out;

    ASSERT_EQ(status, EXIT_SUCCESS) << out;
    ASSERT_FALSE(seen.timed_out) << "no end to the scenario (waiting in " << seen.phase_at_timeout << ")\n"
                                 << out;

    // Followed: the ball gathered the track and came down the corridor.
    EXPECT_GT(seen.max_samples, 3);
    EXPECT_LT(seen.min_live_z, 7.0f);
    EXPECT_TRUE(seen.stayed_in_stadium);

    // The flight line, with the crossing the interface was given, close to the ground truth.
    ASSERT_TRUE(seen.proposal.has_value()) << out;
    const auto [final_x, final_y] = *seen.proposal;
    char expected_tail[96];
    std::snprintf(expected_tail, sizeof expected_tail, "(Coordenada Final X:%.2f, Y:%.2f)", final_x, final_y);
    int flight_lines = 0;
    for (const std::string& l : lines_of(out))
        if (l.rfind("✨ Trayectoria Simulada: ", 0) == 0) {
            ++flight_lines;
            EXPECT_NE(l.find(expected_tail), std::string::npos) << l;
        }
    EXPECT_EQ(flight_lines, 1) << out;

    const auto& plate = truth["pitches"][0]["plate"];
    const double truth_x = (plate["x"].get<double>() - 640.0) * 0.6 / 150.0;
    const double truth_y = 0.85 + (600.0 - plate["y"].get<double>()) * 0.7 / 180.0;
    const double error = std::hypot(final_x - truth_x, final_y - truth_y);
    std::cout << "crossing: measured (" << final_x << ", " << final_y << ") m, ground truth (" << truth_x
              << ", " << truth_y << ") m, error " << error << " m; " << seen.max_samples << " samples in "
              << seen.tracking_frames << " frames; lit cell " << seen.lit_cell << " with "
              << seen.green_pixels << " green pixels of 81" << std::endl;
    EXPECT_LT(error, CROSSING_TOLERANCE);

    // The replay started before the hand-off, at normal speed, from the release point, and left
    // the ball on the crossing.
    EXPECT_TRUE(seen.replay_at_proposal);
    EXPECT_TRUE(seen.auto_replay_normal_speed);
    EXPECT_NEAR(seen.ball_at_proposal.z, RELEASE_POINT.z, 1e-4);
    EXPECT_NEAR(seen.ball_after_replay.x, final_x, 1e-4);
    EXPECT_NEAR(seen.ball_after_replay.y, final_y, 1e-4);
    EXPECT_NEAR(seen.ball_after_replay.z, 0.0f, 1e-4);

    // The grid shows the proposal's judgement: a strike lights its cell (and the picture shows it).
    EXPECT_EQ(seen.proposal_is_strike, scene::entorno::es_strike(final_x, final_y));
    if (seen.proposal_is_strike) {
        EXPECT_EQ(seen.lit_cell, scene::entorno::celda_de(final_x, final_y));
        EXPECT_GT(seen.green_pixels, 0);
    } else {
        EXPECT_EQ(seen.lit_cell, -1);
        EXPECT_TRUE(seen.flash_after_ball);
    }

    // P replayed it in slow motion: 25 stretches at 18 points a second.
    EXPECT_GE(seen.slow_replay_seconds, 25.0 / 18.0 - 1e-6);
    const std::string start_line = "▶ INICIANDO REPETICIÓN (26 frames) - [P] para cambiar velocidad";
    int starts = 0;
    for (const std::string& l : lines_of(out)) starts += l == start_line;
    EXPECT_EQ(starts, 2) << out;
}

}  // namespace
}  // namespace quorvex::scene
