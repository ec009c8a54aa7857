// Camera capture: a device or a video file that does not open, a path that names no video (a
// FIFO, a folder, a socket, ...) or a video without pictures to play, a video file that loops and
// whose frames reach the detection thread once each in their order, and a camera change that fails
// and then succeeds. Real OpenCV capture on small generated videos.
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    EXPECT_FALSE(t.camera_open());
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

// Paths that are no video to play: each ends in the line of a camera that does not open, after
// its retry, without hanging (a FIFO would block the video library's open until a writer came).
TEST(Camera, PathsThatHoldNoVideoToPlayDoNotOpen) {
    TempDir dir;
    const auto path = [&](const char* name) { return (dir / name).string(); };
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::ofstream(dir / "empty.avi").close();
    const auto grey = [](int, cv::Mat& f) { f.setTo(cv::Scalar::all(100)); };
    testing::write_video(dir / "none.avi", {160, 120}, 0, grey);
    testing::write_video(dir / "one.avi", {160, 120}, 1, grey);
    testing::write_video(dir / "two.avi", {160, 120}, 2, grey);

    struct Case {
        const char* what;
        CameraIndex camera;
        bool opens;
    };
    const Case cases[] = {
        {"a FIFO", path("pipe"), false},
        {"a folder", path("folder"), false},
        {"a socket", path("socket"), false},
        {"an empty file", path("empty.avi"), false},
        {"a video of no frame", path("none.avi"), false},
        {"a video of one frame", path("one.avi"), false},
        {"a character device that is no camera", std::string("/dev/null"), false},
        {"a device number that is no camera", ABSENT_DEVICE, false},
        {"a video of two frames", path("two.avi"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One after the other (the video libraries' opens are not all safe side by side), each
        // waited for with a patience that only ends a hang.
        std::ostringstream console;
        std::future<ScriptedTracker> made = std::async(std::launch::async, [&] {
            return ScriptedTracker(dir / "config_quorvex.json", true, c.camera, &console);
        });
        if (made.wait_for(120s) != std::future_status::ready) {
            ADD_FAILURE() << "the open hangs";
            // A writer ends each wait of an open of the FIFO (the retry waits again), so that the
            // test can end.
            do {
                const int writer = ::open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            } while (made.wait_for(100ms) != std::future_status::ready);
        }
        ScriptedTracker t = made.get();
        EXPECT_EQ(t.tracker->camera_open(), c.opens);
        EXPECT_EQ(console.str(),
                  c.opens ? "" : "⚠️ No se pudo abrir la cámara " + camera_index_text(c.camera) + "\n");
        t.tracker->start();
        EXPECT_EQ(Access::running(*t.tracker), c.opens);
        if (c.opens) {
            EXPECT_TRUE(watch_frames(*t.tracker, [](int f) { return f >= 0; })) << "no preview";
        } else {
            EXPECT_TRUE(t.tracker->get_latest_frame().empty());
        }
        t.tracker->stop();
        EXPECT_FALSE(t.tracker->camera_open());
    }
    ::close(sock);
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

// A video file stands in for a camera: the detection thread runs once on a frame the capture hands
// over, never again on one it has seen, and takes the frames in the video's order. A busy machine
// may make it miss frames (the capture hands over the newest), never see them twice or out of order.
TEST(Camera, VideoFileFramesReachTheDetectionThreadOnceEachInTheVideosOrder) {
    TempDir dir;
    const std::filesystem::path video = dir / "sixty.avi";
    testing::write_video(
        video, {160, 120}, VIDEO_FRAMES, [](int i, cv::Mat& f) { f.setTo(cv::Scalar::all(i * LEVEL_STEP)); },
        60);
    ScriptedTracker made(dir / "config_quorvex.json", true, video.string());
    made.detector->repeat = testing::View{};  // no ball: one detect call per iteration
    made.tracker->start();
    // Until the whole video has played once and a second of it more, as iterations count it.
    EXPECT_TRUE(waiting::until([&] { return made.detector->call_count() >= VIDEO_FRAMES + 60; }, 1ms))
        << "the frames do not come";
    made.tracker->stop();
    const std::uint64_t handed = Access::frames_handed_over(*made.tracker);
    const std::vector<testing::DetectCall> calls = made.detector->calls();
    EXPECT_LE(calls.size(), handed) << "iterations beyond the frames handed over";

    // The frame number each iteration saw. It goes forward but where the video started again from
    // its start; every play hands over at least the frames after the warm-up reads (the first ten),
    // so the video started again at most handed / (VIDEO_FRAMES - 10) times.
    std::vector<int> seen;
    for (const testing::DetectCall& c : calls) {
        ASSERT_GE(c.middle, 0);
        seen.push_back((c.middle + LEVEL_STEP / 2) / LEVEL_STEP);
    }
    std::size_t not_forward = 0;
    for (std::size_t k = 1; k < seen.size(); ++k)
        if (seen[k] <= seen[k - 1]) ++not_forward;
    EXPECT_LE(not_forward, handed / (VIDEO_FRAMES - 10)) << ::testing::PrintToString(seen);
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
    EXPECT_TRUE(t.camera_open());
    ASSERT_TRUE(watch_frames(t, [](int f) { return f >= 0; }));

    console.str("");
    const auto t0 = Clock::now();
    t.change_camera(ABSENT_DEVICE, 640, 480, 30, true, false);
    EXPECT_GE(seconds_since(t0), 0.9);
    EXPECT_EQ(console.str(), "⚠️ No se pudo abrir la cámara 99\n");
    EXPECT_FALSE(Access::running(t));
    EXPECT_FALSE(Access::threads_started(t));
    EXPECT_FALSE(t.camera_open());
    EXPECT_TRUE(t.get_latest_frame().empty()) << "the old capture's last picture stays behind";
    auto saved = nlohmann::json::parse(std::ifstream(config));
    EXPECT_EQ(saved["camera_index"], ABSENT_DEVICE);
    EXPECT_EQ(saved["cam_w"], 640);
    EXPECT_EQ(saved["flip_h"], true);

    console.str("");
    t.change_camera(video.string());
    EXPECT_EQ(console.str(), "Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA).\n");
    EXPECT_TRUE(Access::running(t));
    EXPECT_TRUE(t.camera_open());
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
