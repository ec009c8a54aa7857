// The pitch tracker object. The program makes one (`tracker_instance`, held by the entry module's
// program state) and hands it to the scene and the interface.
//
// Owns the calibration marks and camera settings with their file (config_quorvex.json), the
// camera capture, the capture and detection threads, the two locks through which those threads
// and the main thread share frames and results, the preview cache and its detector. Never touches
// a window, GL or an engine entity; the scene and the interface use its public operations and
// camera fields. Console lines go to the ConsoleSink and ONNX Runtime's records to the LogSink
// that it is handed.
//
// Threads and what guards what:
//   main thread      constructor, start, stop, change_camera, invert_perspective, save_config,
//                    calibration writes, get_latest_position, get_latest_frame, reset_state
//   capture thread   _camera_loop: raw_frame under cam_lock, then the preview source under lock;
//                    a video file gives its frames at its own frame rate, as a camera would
//   detection thread _update: one iteration per new raw_frame (frame_number, frame_ready: it
//                    sleeps until a frame comes); pitch fields copied and written back under lock,
//                    detector unlocked
// The calibration marks are one value behind a small lock of their own: readers take a whole
// snapshot (calibration()), writers replace it whole (set_calibration, update_calibration), so no
// thread ever sees half of a change such as the corridor swap. Fields written by one thread and
// read by another without a lock (`state`, `running`, `flip_h`, `flip_v`, `camera_index`, the
// camera sizes) are atomic: plain reads and assignments are whole and race-free.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "quorvex/common/console.hpp"
#include "quorvex/common/settings_file.hpp"
#include "quorvex/tracker/calibration.hpp"
#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/pitch.hpp"
#include "quorvex/tracker/preview.hpp"

namespace quorvex::tracker {

inline constexpr const char* CONFIG_FILE_NAME = "config_quorvex.json";

// A capture device number, or the path of a video file.
using CameraIndex = std::variant<int, std::string>;

// The device number or the path, as the console shows it.
std::string camera_index_text(const CameraIndex& index);

// `camera_index`: read and written whole, from any thread (a small lock of its own).
class SharedCameraIndex {
public:
    SharedCameraIndex(CameraIndex value = 0) : value_(std::move(value)) {}
    SharedCameraIndex(const SharedCameraIndex&) = delete;
    SharedCameraIndex& operator=(const SharedCameraIndex&) = delete;

    SharedCameraIndex& operator=(CameraIndex value);
    CameraIndex get() const;
    operator CameraIndex() const { return get(); }

private:
    mutable std::mutex mutex_;
    CameraIndex value_;
};

// How a tracker is made. Nothing here reaches a process-wide object: the caller names the model,
// the calibration file and the sinks it uses.
struct TrackerOptions {
    std::filesystem::path config_file = CONFIG_FILE_NAME;  // relative: to the working directory
    std::filesystem::path model_path;                      // the detector model (unless `detector` is given)
    std::unique_ptr<Detector> detector;                    // set: the tracker owns it and loads no model
    bool open_camera = true;  // false: the capture stays closed (iterations driven by hand)
    ConsoleSink console;      // the tracker's console lines; empty: none
    LogSink log;              // the log file: ONNX Runtime's records (empty: standard error) and
                              // failed writes of the calibration file
};

// What one detection iteration left behind.
struct IterationResult {
    bool published = false;  // false: a reset came during the iteration and it was dropped
    TrackerState state = TrackerState::IDLE;
    std::optional<BallPosition> latest_pos;
    std::optional<Candidate> yolo_raw_detection;
};

// The latest pitch as the detection thread published it: what a reader that polls once per
// drawn frame needs so that no start, landing or position is lost between two of its frames,
// however slowly it draws (see RealTimeTracker::read_pitch).
struct PitchTrace {
    std::uint64_t pitch = 0;  // pitches begun (IDLE or LANDED -> TRACKING) since the tracker was made
    TrackerState state = TrackerState::IDLE;  // the state now; TRACKING: that pitch is still followed
    std::optional<BallPosition> latest_pos;   // as get_latest_position
    std::vector<BallPosition> positions;      // that pitch's published positions, from the one asked for
};

// Makes a new image mirrored by the flips (both: around both axes), or returns `frame` itself.
cv::Mat apply_flips(const cv::Mat& frame, bool flip_h, bool flip_v);

class RealTimeTracker {
public:
    // Reads the calibration file, opens the camera, loads the detector. Throws ModelLoadError
    // when the model is missing or cannot be loaded.
    RealTimeTracker(CameraIndex camera_index, TrackerOptions options);
    ~RealTimeTracker();  // stops the threads (nothing is saved)
    RealTimeTracker(const RealTimeTracker&) = delete;
    RealTimeTracker& operator=(const RealTimeTracker&) = delete;

    // --- calibration (any thread reads a snapshot; written on the main thread) -----------------
    // One consistent snapshot of the marks.
    Calibration calibration() const;
    // Replaces the marks whole.
    void set_calibration(const Calibration& marks);
    // Changes the marks in one step (read, change, write, with no other writer in between) and
    // returns the new value. The keys and the camera settings window write through this.
    // `change` runs with the marks' lock held: it must not call back into the tracker.
    Calibration update_calibration(const std::function<void(Calibration&)>& change);
    // Swaps the corridor's ends (perspective_inverted), whole.
    void invert_perspective();

    // --- camera settings (read by any thread; written on the main thread) ------------------------
    SharedCameraIndex camera_index;
    std::atomic<int> cam_w{1280}, cam_h{720};
    std::atomic<int> cam_fps{60};
    std::atomic<bool> flip_h{false}, flip_v{false};
    // The calibration file's name (TrackerOptions::config_file).
    const std::filesystem::path& config_file() const noexcept { return config_.path(); }

    // --- operations (main thread) ---------------------------------------------------------------
    void load_config();
    void save_config();
    void start();
    void stop();
    void change_camera(CameraIndex new_index, int new_w = 1280, int new_h = 720, int new_fps = 60,
                       bool flip_h = false, bool flip_v = false);
    // Whether the capture is open: false when the camera named by camera_index did not open (a
    // device that is missing; a path that is not a character device or a regular video file; a
    // video of no picture, or of one, which cannot play again from its start), until a camera
    // change opens one. A camera that did not open leaves no preview behind (get_latest_frame is
    // empty), so the last picture of the capture before it never passes for a live one.
    bool camera_open() const noexcept { return camera_open_.load(); }

    // --- results ----------------------------------------------------------------------------------
    // The pitch state, read whole without a lock (the detection thread and reset_state write it).
    TrackerState get_state() const noexcept { return state.load(); }
    std::optional<BallPosition> get_latest_position();
    // The latest pitch into `out` (its buffers reused): when that pitch is `pitch`, its positions
    // from the `from`-th on (those a reader has not had yet), else all of them. Under the lock.
    void read_pitch(std::uint64_t pitch, std::size_t from, PitchTrace& out);
    void reset_state();
    // The RGB 480 x 270 preview, or an empty image before the first camera frame. Main thread
    // only. The image is shared with the cache: read it, never write it.
    cv::Mat get_latest_frame();

    // One detection iteration on `frame` (8-bit BGR, already flipped), as the detection thread
    // runs it on each camera frame. Tools and tests drive the tracker frame by frame with it, only
    // while the detection thread is not running (the detector and its buffers have one user).
    IterationResult process_frame(const cv::Mat& frame);

private:
    friend struct RealTimeTrackerTestAccess;

    void say(const std::string& line) const;  // one console line
    void _init_camera(const CameraIndex& cam_index);
    void _update();                         // detection thread body: process_frame once on each new raw_frame
    void _camera_loop();                    // capture thread body
    void _hand_over(const cv::Mat& frame);  // a new raw_frame for the detection thread
    void _signal_stop();                    // running = false, waking both threads
    void _forget_preview();                 // no preview source and no cached preview
    // Capture thread: waits until `until` (a video file's next frame is due) or stop().
    void _wait_until(std::chrono::steady_clock::time_point until);
    // With `lock` held: the new state and published position, and the pitch's record.
    void _publish(TrackerState next, std::optional<BallPosition> pos);

    mutable std::mutex calibration_lock_;  // calibration_ alone; never held with another lock
    Calibration calibration_;
    SettingsFile config_;  // main thread only

    // --- capture and threads ----------------------------------------------------------------------
    cv::VideoCapture cap;      // the capture thread's while running; the main thread's while stopped
    bool video_file_ = false;  // cap plays a video file (main thread; read by the capture thread it starts)
    std::atomic<bool> camera_open_{false};  // written on the main thread (_init_camera, stop)
    std::atomic<bool> running{false};
    std::mutex lock;                      // preview source, latest_frame, results, reset_count, pitch fields
    std::mutex cam_lock;                  // raw_frame, frame_number
    cv::Mat raw_frame;                    // cam_lock: newest flipped frame, never written after hand-over
    std::uint64_t frame_number = 0;       // cam_lock: frames handed over since start()
    std::condition_variable frame_ready;  // with cam_lock: a new raw_frame, or stop()
    std::thread cam_thread;
    std::thread thread;

    // --- results (lock) ---------------------------------------------------------------------------
    std::optional<BallPosition> latest_pos;
    std::optional<Candidate> yolo_raw_detection;
    int reset_count = 0;
    std::uint64_t pitch_count_ = 0;              // PitchTrace::pitch
    std::vector<BallPosition> pitch_positions_;  // that pitch's positions, at most MAX_PITCH_POSITIONS

    // --- pitch fields (`state` atomic; the others under lock, written by the detection thread and
    //     reset_state only) ---------------------------------------------------------------------
    std::atomic<TrackerState> state{TrackerState::IDLE};
    std::optional<Point> prev_detection;
    int no_detect_frames = 0;
    std::optional<SmoothedPos> smoothed_pos;
    const double alpha = SMOOTHING_ALPHA;
    int vel_dx = 0, vel_dy = 0;

    // --- preview (lock) ---------------------------------------------------------------------------
    cv::Mat latest_frame;  // last preview built (RGB 480 x 270), empty before the first
    bool _preview_dirty = false;
    cv::Mat _raw_preview;  // newest flipped frame for the preview

    ConsoleSink console_;
    std::unique_ptr<Detector> detector_;  // the tracker's own, with its engine and buffers
};

}  // namespace quorvex::tracker
