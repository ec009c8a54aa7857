// Helpers shared by the tracker's tests: the test access points, fixture paths, a temporary
// folder, a scripted detector and a small video writer. Test code only; never linked into the program.
#pragma once

#include "temp_dir.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "quorvex/tracker/real_time_tracker.hpp"

namespace quorvex::tracker {

// The tracker's internals, for the tests that set up or check a state that its public operations
// do not reach. Each takes the lock that guards what it touches, as the tracker's threads do.
struct RealTimeTrackerTestAccess {
    // The pitch fields (copied under `lock`).
    static PitchFields pitch(RealTimeTracker& t) {
        std::lock_guard guard(t.lock);
        return {t.state, t.prev_detection, t.no_detect_frames, t.vel_dx, t.vel_dy, t.smoothed_pos};
    }
    // Replaces the pitch fields, as an iteration's write-back does.
    static void set_pitch(RealTimeTracker& t, const PitchFields& f) {
        std::lock_guard guard(t.lock);
        t.state = f.state;
        t.prev_detection = f.prev_detection;
        t.no_detect_frames = f.no_detect_frames;
        t.vel_dx = f.vel_dx;
        t.vel_dy = f.vel_dy;
        t.smoothed_pos = f.smoothed_pos;
    }
    // The state, published with the current position as an iteration publishes them.
    static void set_state(RealTimeTracker& t, TrackerState state) {
        std::lock_guard guard(t.lock);
        t._publish(state, t.latest_pos);
    }
    static int reset_count(RealTimeTracker& t) {
        std::lock_guard guard(t.lock);
        return t.reset_count;
    }
    static std::optional<Candidate> yolo_raw_detection(RealTimeTracker& t) {
        std::lock_guard guard(t.lock);
        return t.yolo_raw_detection;
    }
    // The published position, as an iteration publishes it.
    static void set_latest_pos(RealTimeTracker& t, std::optional<BallPosition> pos) {
        std::lock_guard guard(t.lock);
        t.latest_pos = pos;
    }
    // A new camera frame for the preview, as the capture thread leaves it, with the candidate
    // that the preview then draws.
    static void set_preview_source(RealTimeTracker& t, const cv::Mat& frame,
                                   std::optional<Candidate> detection = std::nullopt) {
        std::lock_guard guard(t.lock);
        t._raw_preview = frame;
        t._preview_dirty = true;
        t.yolo_raw_detection = detection;
    }
    // The capture thread's hand-over of a frame to the detection thread.
    static void hand_over(RealTimeTracker& t, const cv::Mat& frame) { t._hand_over(frame); }
    // The detection thread alone, without the capture (frames come through hand_over).
    static std::thread start_detection(RealTimeTracker& t) {
        t.running = true;
        return std::thread(&RealTimeTracker::_update, &t);
    }
    static void stop_detection(RealTimeTracker& t, std::thread& detection) {
        t._signal_stop();
        detection.join();
    }
    // The frames the capture has handed over to the detection thread since start().
    static std::uint64_t frames_handed_over(RealTimeTracker& t) {
        std::lock_guard guard(t.cam_lock);
        return t.frame_number;
    }
    static bool running(const RealTimeTracker& t) { return t.running; }
    static bool capture_open(const RealTimeTracker& t) { return t.cap.isOpened(); }
    static bool threads_started(const RealTimeTracker& t) {
        return t.cam_thread.joinable() || t.thread.joinable();
    }
};

}  // namespace quorvex::tracker

namespace quorvex::tracker::testing {

// tests/tracker/data/<name> (the tracker's own fixtures) or else tests/data/<name>, in the
// source tree.
std::filesystem::path fixture(const std::string& name);

// A fresh folder below the system's temporary folder, removed with everything in it.
using TempDir = test_support::TempDir;

// A fresh working folder for a program under test, holding the detector model `model` (a link)
// where the program looks for it (MODEL_ASSET). enter() makes it the process's working folder;
// the folder the process was in comes back when this goes, before the folder is removed.
class WorkFolder {
public:
    explicit WorkFolder(const std::filesystem::path& model);  // throws when `model` is missing
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    void enter();
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    std::filesystem::path previous_;  // empty until enter()
};

// A ball that the scripted detector reports: centre and radius in full-frame pixels.
struct ScriptedBall {
    int x = 0, y = 0, r = 10;
    float score = 0.9f;
};
using View = std::vector<ScriptedBall>;

// One detect call as the detector saw it: the region of the frame, the threshold, and the first
// channel of the region's middle pixel (-1 for an empty region or one that is not 8-bit BGR).
struct DetectCall {
    cv::Rect region;
    float conf = 0;
    int middle = -1;
};

// Returns one scripted view per call (nothing once the script is used up): the balls whose
// centre lies in the region it is given and whose score reaches the threshold, as boxes
// (x - r, y - r, x + r, y + r) in the region's pixels, in script order. Thread-safe.
class ScriptedDetector final : public Detector {
public:
    std::vector<Box> detect(const cv::Mat& img, float conf_threshold) override;

    void push(View view);
    void push(std::initializer_list<View> views);
    std::vector<DetectCall> calls() const;
    size_t call_count() const;
    // Runs inside every detect call, before the script is read (with no lock of the detector).
    std::function<void()> on_detect;
    // Every call returns this view again once the script is used up, when set.
    std::optional<View> repeat;

private:
    mutable std::mutex mutex_;
    std::deque<View> script_;
    std::vector<DetectCall> calls_;
};

// A console sink that writes each line, and a line break, to `out`.
ConsoleSink stream_console(std::ostream& out);

// A tracker with a scripted detector, no camera, and its calibration file in `config`; its console
// lines go to `console` (none without one).
struct ScriptedTracker {
    explicit ScriptedTracker(const std::filesystem::path& config, bool open_camera = false,
                             CameraIndex camera = 0, std::ostream* console = nullptr);
    ScriptedDetector* detector;  // owned by the tracker
    std::unique_ptr<RealTimeTracker> tracker;
};

// A black 8-bit BGR frame.
cv::Mat blank_frame(int width = 1280, int height = 720);

// Writes an MJPG AVI of the frames that `draw(index, frame)` paints on black frames.
void write_video(const std::filesystem::path& path, cv::Size size, int count,
                 const std::function<void(int, cv::Mat&)>& draw, double fps = 30);

}  // namespace quorvex::tracker::testing
