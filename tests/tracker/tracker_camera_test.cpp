// Camera capture: a device or a video file that does not open, a video file that loops and plays
// at its own frame rate, and a camera change that fails and then succeeds. Real OpenCV capture on small
// generated videos.
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "patience.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::tracker {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ScriptedTracker;
using testing::TempDir;
using Access = RealTimeTrackerTestAccess;

constexpr int ABSENT_DEVICE = 99;  // /dev/video99
constexpr int VIDEO_FRAMES = 30;
constexpr int LEVEL_STEP = 8;  // frame i is a flat grey of i * LEVEL_STEP

// A small video whose frame i is a flat grey of i * LEVEL_STEP.
std::filesystem::path counting_video(const TempDir& dir) {
    const std::filesystem::path path = dir / "counting.avi";
    testing::write_video(path, {160, 120}, VIDEO_FRAMES,
                         [](int i, cv::Mat& f) { f.setTo(cv::Scalar::all(i * LEVEL_STEP)); });
    return path;
}

// The frame number that the newest preview shows (-1 without a preview).
int frame_shown(RealTimeTracker& t) {
    const cv::Mat p = t.get_latest_frame();
    if (p.empty()) return -1;
    return (p.at<cv::Vec3b>(200, 400)[0] + LEVEL_STEP / 2) / LEVEL_STEP;  // clear of every mark
}

// Polls the preview until `done(frame)` holds (or the tests' patience ends).
template <class Done>
bool watch_frames(RealTimeTracker& t, Done done) {
    return waiting::until([&] { return done(frame_shown(t)); }, 1ms);
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

TEST(Camera, DeviceThatDoesNotOpen) {
    TempDir dir;
    std::ostringstream console;
    TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    options.model_path = testing::fixture("tracker_fixed_output.onnx");
    options.console = testing::stream_console(console);
    const auto t0 = Clock::now();
    RealTimeTracker t(ABSENT_DEVICE, std::move(options));
    EXPECT_GE(seconds_since(t0), 0.9) << "one retry after 1 s";

    const std::string engine_line =
        HAVE_ONNXRUNTIME
            ? "✅ Motor de inferencia: ONNX Runtime (Optimizado)\n"
            : "⚠️ ONNX Runtime no encontrado: se usa el módulo DNN de OpenCV (más lento).\n";
    EXPECT_EQ(console.str(),
              "⚠️ No se pudo abrir la cámara 99\nCargando modelo YOLO ONNX...\n" + engine_line);

    console.str("");
    t.start();
    EXPECT_EQ(console.str(), "") << "start prints nothing";
    EXPECT_FALSE(Access::running(t));
    EXPECT_FALSE(Access::threads_started(t));
    EXPECT_TRUE(t.get_latest_frame().empty());
    EXPECT_EQ(t.get_state(), TrackerState::IDLE);
}

TEST(Camera, MissingVideoFile) {
    TempDir dir;
    std::ostringstream console;
    const std::string missing = (dir / "missing.avi").string();
    const auto t0 = Clock::now();
    ScriptedTracker made(dir / "config_quorvex.json", true, missing, &console);
    EXPECT_GE(seconds_since(t0), 0.9);
    EXPECT_EQ(console.str(), "⚠️ No se pudo abrir la cámara " + missing + "\n");
    made.tracker->start();
    EXPECT_FALSE(Access::running(*made.tracker));
    EXPECT_FALSE(Access::threads_started(*made.tracker));
}

TEST(Camera, VideoFileLoopsWithoutEnd) {
    TempDir dir;
    const std::filesystem::path video = counting_video(dir);
    std::ostringstream console;
    ScriptedTracker made(dir / "config_quorvex.json", true, video.string(), &console);
    RealTimeTracker& t = *made.tracker;
    made.detector->repeat = testing::View{};
    ASSERT_TRUE(Access::capture_open(t));
    t.start();
    EXPECT_EQ(console.str(), "Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA).\n");
    EXPECT_TRUE(Access::running(t));

    // The first ten frames go in the warm-up reads: seeing one of them means the file restarted.
    bool seen_late = false;
    EXPECT_TRUE(watch_frames(t, [&](int f) {
        seen_late = seen_late || f >= VIDEO_FRAMES - 5;
        return seen_late && f >= 0 && f < 10;
    })) << "the video did not start again from its first frame";
    EXPECT_TRUE(watch_frames(t, [&](int) { return made.detector->call_count() > 0; }))
        << "the detection thread runs on the frames";

    t.stop();
    EXPECT_FALSE(Access::running(t));
    EXPECT_FALSE(Access::capture_open(t));
    EXPECT_FALSE(Access::threads_started(t));
}

// A video file stands in for a camera: its frames come at the file's frame rate, and the detection
// thread runs once per frame, not again and again on a frame it has seen. A busy machine may give
// fewer frames than the rate (the capture decodes late); never more.
TEST(Camera, VideoFilePlaysAtItsFrameRateWithOneIterationPerFrame) {
    TempDir dir;
    const std::filesystem::path video = dir / "sixty.avi";
    testing::write_video(
        video, {160, 120}, VIDEO_FRAMES, [](int i, cv::Mat& f) { f.setTo(cv::Scalar::all(i * LEVEL_STEP)); },
        60);
    ScriptedTracker made(dir / "config_quorvex.json", true, video.string());
    made.detector->repeat = testing::View{};  // no ball: one detect call per iteration
    const auto t0 = Clock::now();
    made.tracker->start();
    // Until the whole video has played once and a second of it more, as iterations count it.
    EXPECT_TRUE(waiting::until([&] { return made.detector->call_count() >= VIDEO_FRAMES + 60; }, 1ms))
        << "the frames do not come";
    made.tracker->stop();
    const double expected = 60 * seconds_since(t0);
    const auto calls = static_cast<double>(made.detector->call_count());
    EXPECT_LT(calls, expected * 1.5) << "iterations beyond the frames given";
}

TEST(Camera, ChangeToADeviceThatFailsThenToAWorkingSource) {
    TempDir dir;
    const std::filesystem::path video = counting_video(dir);
    const std::filesystem::path config = dir / "config_quorvex.json";
    std::ostringstream console;
    ScriptedTracker made(config, true, video.string(), &console);
    RealTimeTracker& t = *made.tracker;
    made.detector->repeat = testing::View{};
    // A camera change leaves the pitch as it is (set before the detection thread runs, which would
    // otherwise write back the state it copied).
    Access::set_state(t, TrackerState::LANDED);
    t.start();

    console.str("");
    const auto t0 = Clock::now();
    t.change_camera(ABSENT_DEVICE, 640, 480, 30, true, false);
    EXPECT_GE(seconds_since(t0), 0.9);
    EXPECT_EQ(console.str(), "⚠️ No se pudo abrir la cámara 99\n");
    EXPECT_FALSE(Access::running(t));
    EXPECT_FALSE(Access::threads_started(t));
    auto saved = nlohmann::json::parse(std::ifstream(config));
    EXPECT_EQ(saved["camera_index"], ABSENT_DEVICE);
    EXPECT_EQ(saved["cam_w"], 640);
    EXPECT_EQ(saved["flip_h"], true);

    console.str("");
    t.change_camera(video.string());
    EXPECT_EQ(console.str(), "Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA).\n");
    EXPECT_TRUE(Access::running(t));
    saved = nlohmann::json::parse(std::ifstream(config));
    EXPECT_EQ(saved["camera_index"], video.string());
    EXPECT_EQ(saved["cam_w"], 1280);
    EXPECT_EQ(saved["flip_h"], false);
    const size_t calls = made.detector->call_count();
    EXPECT_TRUE(watch_frames(t, [&](int) { return made.detector->call_count() > calls + 10; }));
    EXPECT_EQ(t.get_state(), TrackerState::LANDED);
    t.stop();
}

}  // namespace
}  // namespace quorvex::tracker
