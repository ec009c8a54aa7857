// Test fixture of the ball and its replay: a headless application, a tracker of its own (no
// camera, a scripted detector, its calibration file in a temporary folder), a stadium object and a
// camera rig as start-up makes them before the ball, the ball, a fake interface manager and the
// scene's console captured in a string. Test code only.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvex/engine/application.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/interfaz.hpp"
#include "quorvex/scene/pelota.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"
#include "scene_test_access.hpp"

namespace quorvex::scene::testing {

// A detector that answers each call with the next scripted list of boxes, given in full-frame
// pixels (a region handed to it gets them in its own pixels, boxes outside it are left out);
// nothing once the script is used up.
class BallScriptDetector final : public tracker::Detector {
public:
    std::vector<tracker::Box> detect(const cv::Mat& img, float conf_threshold) override;
    void push(std::vector<tracker::Box> boxes);

private:
    std::mutex mutex_;
    std::deque<std::vector<tracker::Box>> script_;
};

// A square box of half size r around (x, y).
tracker::Box ball_box(int x, int y, int r = 8);

// A tracker without a camera, its calibration file in `folder` (not written until saved), its
// console lines into `console`, and a scripted detector (left in `*detector` when given).
std::unique_ptr<tracker::RealTimeTracker> tracker_de_prueba(const std::filesystem::path& folder,
                                                            std::ostream& console,
                                                            BallScriptDetector** detector = nullptr);
// A temporary folder of its own.
std::filesystem::path carpeta_temporal();

// The interface manager as the ball sees it: records every proposal, and can run a check or
// throw at the moment of the call.
class FakeInterfaz final : public InterfazManagerBase {
public:
    struct Proposal {
        float final_x, final_y;
        bool is_strike;
    };
    void proponer_pitcheo(float final_x, float final_y, bool is_strike) override;
    std::optional<double> niebla() const override { return std::nullopt; }

    std::vector<Proposal> proposals;
    std::function<void()> on_propose;  // runs inside the call, before the record
    std::string throw_text;            // not empty: the call throws std::runtime_error with it

private:
};

// One ball in a headless scene with everything it talks to.
class BallScene {
public:
    // build_stadium: the stadium (with its strike-zone grid) is built first, as at start-up; else
    // the stadium object is there but empty, and its operations do nothing.
    explicit BallScene(bool build_stadium = false);
    ~BallScene();
    BallScene(const BallScene&) = delete;
    BallScene& operator=(const BallScene&) = delete;

    // The tracker follows a pitch and has published (x, y); without arguments it has published
    // nothing in its last iteration.
    void publish(int x, int y, int radius = 8);
    void publish_nothing();
    // The tracker's state, with no position published.
    void set_state(tracker::TrackerState state);

    // The ball follows the tracker and has gathered `samples`; the tracker has just landed, and one
    // frame runs the end edge.
    void end_pitch(const std::vector<PitchSample>& samples);

    // One frame of the application (the ball's hook among them).
    void frame(double dt = 1.0 / 60.0);
    // Frames of dt until `seconds` have passed.
    void run_for(double seconds, double dt = 1.0 / 60.0);

    // Everything the scene printed so far, and how often it printed `line` as a whole line.
    std::string console() const { return out_.str(); }
    int lines_equal(std::string_view line) const;
    void clear_console() { out_.str({}); }

    // The stadium's strike-zone grid.
    const std::vector<engine::Handle<engine::Entity>>& obj_cuadros() const {
        return entorno::EstadioTestAccess::obj_cuadros(estadio);
    }
    const engine::Handle<engine::Entity>& obj_fondo_zona() const {
        return entorno::EstadioTestAccess::obj_fondo_zona(estadio);
    }

    // The scene's and the tracker's console lines.
    ConsoleSink consola() {
        return [this](std::string_view line) { out_ << line << '\n'; };
    }

    std::filesystem::path folder;
    std::ostringstream out_;
    BallScriptDetector* detector = nullptr;  // owned by the tracker
    std::unique_ptr<tracker::RealTimeTracker> tracker;
    std::unique_ptr<engine::Application> app;
    entorno::Estadio estadio{consola()};
    camaras::StadiumCamera* rig = nullptr;  // at its orbit camera's defaults
    PelotaSoftball* ball = nullptr;
    FakeInterfaz ui;
};

// Vectors compared component by component.
void expect_vec_near(engine::Vec3 actual, engine::Vec3 expected, float eps = 1e-4f);
void expect_color_near(engine::Color actual, engine::Color expected, float eps = 1e-3f);

}  // namespace quorvex::scene::testing
