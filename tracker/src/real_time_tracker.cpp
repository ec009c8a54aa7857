// RealTimeTracker: construction, camera capture, the two threads, the detection iteration's
// hand-over, reset and preview cache. The calibration file lives in calibration_file.cpp, the
// state machine in pitch.cpp, the drawing in preview.cpp.
//
// Sections: camera index - construction - camera - threads - detection iteration - results -
// preview.
#include "quorvex/tracker/real_time_tracker.hpp"
#include "support.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

namespace quorvex::tracker {

namespace {

using namespace std::chrono_literals;

constexpr auto CAMERA_RETRY_DELAY = 1.0s;          // before the one retry of a camera that did not open
constexpr auto READ_RETRY_DELAY = 10ms;            // after a failed device read
constexpr auto FAILED_ITERATION_DELAY = 10ms;      // detection thread: after a failed iteration
constexpr double FALLBACK_VIDEO_FPS = 30.0;        // a video file that states no frame rate
constexpr std::size_t MAX_PITCH_POSITIONS = 4096;  // a pitch's record (over a minute of iterations)
constexpr int WARMUP_FRAMES = 10;                  // read and thrown away after opening (at most)
constexpr int CAPTURE_BUFFER_FRAMES = 1;

constexpr const char* LOADING_TEXT = "Cargando modelo YOLO ONNX...";
constexpr const char* STARTED_TEXT = "Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA).";
const std::string CAMERA_FAILED_TEXT = "⚠️ No se pudo abrir la cámara ";
const std::string DETECTION_FAILED_TEXT = "Error en la detección: ";

// Where a video file's frames fall on the playback clock: each at its own timestamp from the
// first frame, or, where the file gives none that moves on, one frame interval after the last.
class VideoClock {
public:
    explicit VideoClock(double fps) : interval_(1.0 / (fps > 0 ? fps : FALLBACK_VIDEO_FPS)) {}

    // The start of play, or of play again from the file's start.
    void restart() {
        start_ = std::chrono::steady_clock::now();
        started_ = false;
        last_s_ = -interval_;
    }

    // When the frame whose timestamp is `ms` (the capture's) is due.
    std::chrono::steady_clock::time_point due(double ms) {
        if (!started_) first_ms_ = ms;
        started_ = true;
        double at = (ms - first_ms_) / 1000.0;
        if (!(at > last_s_)) at = last_s_ + interval_;
        last_s_ = at;
        return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(at));
    }

private:
    double interval_;  // seconds
    std::chrono::steady_clock::time_point start_;
    bool started_ = false;
    double first_ms_ = 0;  // the first frame's timestamp
    double last_s_ = 0;
};

// What `camera_index` names, as the capture opens it.
enum class CameraSource {
    device,      // a device number, or a character device by its path (/dev/video0)
    video_file,  // a regular file that is not empty
    unusable,    // anything else: missing, a FIFO, a folder, a socket, a block device, an empty file
};

// Decided before the video library sees the path: its open waits without end on a FIFO until a
// writer comes, and on a file whose reads block (such as /proc/kmsg, a regular file of size 0).
CameraSource source_of(const CameraIndex& index) {
    const std::string* path = std::get_if<std::string>(&index);
    if (path == nullptr) return CameraSource::device;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(*path, ec);  // links followed
    if (ec) return CameraSource::unusable;
    if (status.type() == std::filesystem::file_type::character) return CameraSource::device;
    if (status.type() != std::filesystem::file_type::regular) return CameraSource::unusable;
    const std::uintmax_t size = std::filesystem::file_size(*path, ec);
    return !ec && size > 0 ? CameraSource::video_file : CameraSource::unusable;
}

// A video file plays again from its start at its end (_camera_loop), so it holds pictures to play
// only when a frame comes both at the start and again after going back to it. A file of no frame
// fails the first read; one of a single frame the second (the video library cannot seek back
// once it has read it). Leaves the capture at the file's start.
bool plays_from_its_start(cv::VideoCapture& cap) {
    cv::Mat frame;
    for (int pass = 0; pass < 2; ++pass) {
        if (!cap.read(frame) || frame.empty()) return false;
        cap.set(cv::CAP_PROP_POS_FRAMES, 0);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Camera index
// ---------------------------------------------------------------------------------------------
std::string camera_index_text(const CameraIndex& index) {
    return std::visit(overloaded{[](int device) { return std::to_string(device); },
                                 [](const std::string& path) { return path; }},
                      index);
}

SharedCameraIndex& SharedCameraIndex::operator=(CameraIndex value) {
    std::lock_guard guard(mutex_);
    value_ = std::move(value);
    return *this;
}

CameraIndex SharedCameraIndex::get() const {
    std::lock_guard guard(mutex_);
    return value_;
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------
RealTimeTracker::RealTimeTracker(CameraIndex index, TrackerOptions options)
    : camera_index(std::move(index)),
      config_(std::move(options.config_file), options.console, options.log),
      console_(std::move(options.console)),
      detector_(std::move(options.detector)) {
    load_config();
    if (options.open_camera) _init_camera(camera_index.get());
    if (!detector_) {
        say(LOADING_TEXT);
        detector_ = load_detector(options.model_path, console_, options.log);
    }
}

void RealTimeTracker::say(const std::string& line) const {
    if (console_) console_(line);
}

RealTimeTracker::~RealTimeTracker() { stop(); }

// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------
cv::Mat apply_flips(const cv::Mat& frame, bool flip_h, bool flip_v) {
    if (!flip_h && !flip_v) return frame;
    cv::Mat flipped;
    cv::flip(frame, flipped, flip_h && flip_v ? -1 : (flip_h ? 1 : 0));
    return flipped;
}

void RealTimeTracker::_init_camera(const CameraIndex& cam_index) {
    camera_open_ = false;
    auto open = [&] {
        const CameraSource source = source_of(cam_index);
        video_file_ = source == CameraSource::video_file;
        try {
            const int* device = std::get_if<int>(&cam_index);
            if (device != nullptr)
                cap.open(*device, cv::CAP_ANY);
            else if (source == CameraSource::device)
                cap.open(std::get<std::string>(cam_index), cv::CAP_V4L2);
            else if (source == CameraSource::video_file)
                cap.open(std::get<std::string>(cam_index), cv::CAP_ANY);
            // A video without pictures counts as a camera that does not open.
            if (video_file_ && cap.isOpened() && !plays_from_its_start(cap)) cap.release();
        } catch (const cv::Exception&) {
            cap.release();
        }
        return cap.isOpened();
    };
    if (!open()) {
        std::this_thread::sleep_for(CAMERA_RETRY_DELAY);
        if (!open()) {
            say(CAMERA_FAILED_TEXT + camera_index_text(cam_index));
            _forget_preview();
            return;
        }
    }
    // Requests only: the capture may grant other values, and nothing checks them.
    cap.set(cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
    cap.set(cv::CAP_PROP_FRAME_WIDTH, cam_w);
    cap.set(cv::CAP_PROP_FRAME_HEIGHT, cam_h);
    cap.set(cv::CAP_PROP_FPS, cam_fps);
    cap.set(cv::CAP_PROP_BUFFERSIZE, CAPTURE_BUFFER_FRAMES);
    // A read waits for the device (up to the video library's own timeout): the warm-up ends at
    // the first that gives nothing, so a device that sends nothing costs one wait, not ten.
    cv::Mat discard;
    for (int i = 0; i < WARMUP_FRAMES; ++i)
        if (!cap.read(discard)) break;
    camera_open_ = true;
}

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------
void RealTimeTracker::start() {
    if (!cap.isOpened()) return;
    if (cam_thread.joinable() || thread.joinable()) return;  // already running
    {
        std::lock_guard guard(cam_lock);
        raw_frame = cv::Mat();
        frame_number = 0;
    }
    running = true;
    cam_thread = std::thread(&RealTimeTracker::_camera_loop, this);
    thread = std::thread(&RealTimeTracker::_update, this);
    say(STARTED_TEXT);
}

void RealTimeTracker::stop() {
    _signal_stop();
    if (cam_thread.joinable()) cam_thread.join();
    if (thread.joinable()) thread.join();
    if (cap.isOpened()) cap.release();
    camera_open_ = false;
}

void RealTimeTracker::change_camera(CameraIndex new_index, int new_w, int new_h, int new_fps, bool new_flip_h,
                                    bool new_flip_v) {
    stop();
    camera_index = std::move(new_index);
    cam_w = new_w;
    cam_h = new_h;
    cam_fps = new_fps;
    flip_h = new_flip_h;
    flip_v = new_flip_v;
    save_config();
    _init_camera(camera_index.get());
    start();
}

void RealTimeTracker::_hand_over(const cv::Mat& frame) {
    {
        std::lock_guard guard(cam_lock);
        raw_frame = frame;
        ++frame_number;
    }
    frame_ready.notify_one();
}

void RealTimeTracker::_signal_stop() {
    {
        std::lock_guard guard(cam_lock);
        running = false;
    }
    frame_ready.notify_all();
}

void RealTimeTracker::_wait_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock guard(cam_lock);
    frame_ready.wait_until(guard, until, [&] { return !running; });
}

void RealTimeTracker::_camera_loop() {
    // A video file stands in for a camera: its frames are given at the file's own frame rate, by
    // their timestamps, and it plays again from its start at its end.
    const bool is_file = video_file_;
    VideoClock clock(is_file ? cap.get(cv::CAP_PROP_FPS) : 0.0);
    clock.restart();
    bool just_rewound = false;
    while (running) {
        cv::Mat frame;  // a new image for every read: a handed-over frame is never written again
        if (!cap.read(frame) || frame.empty()) {
            if (is_file) {
                // A file that gives no frame even from its start must not spin the thread.
                if (just_rewound) _wait_until(std::chrono::steady_clock::now() + READ_RETRY_DELAY);
                cap.set(cv::CAP_PROP_POS_FRAMES, 0);
                clock.restart();
                just_rewound = true;
            } else {
                std::this_thread::sleep_for(READ_RETRY_DELAY);
            }
            continue;
        }
        just_rewound = false;
        if (is_file) {
            _wait_until(clock.due(cap.get(cv::CAP_PROP_POS_MSEC)));
            if (!running) break;
        }
        const cv::Mat flipped = apply_flips(frame, flip_h, flip_v);
        _hand_over(flipped);
        {
            std::lock_guard guard(lock);
            _raw_preview = flipped;
            _preview_dirty = true;
        }
    }
}

void RealTimeTracker::_update() {
    std::string last_error;
    std::uint64_t seen = 0;
    while (true) {
        // One iteration per new frame: sleep until the capture hands one over (or stop()).
        cv::Mat frame;
        {
            std::unique_lock guard(cam_lock);
            frame_ready.wait(guard, [&] { return !running || frame_number != seen; });
            if (!running) break;
            seen = frame_number;
            frame = raw_frame;
        }
        if (frame.empty()) continue;
        // A failed iteration publishes nothing; the thread reports it once and goes on.
        std::string error;
        try {
            process_frame(frame);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "?";
        }
        if (!error.empty()) {
            if (error != last_error) say(DETECTION_FAILED_TEXT + error);
            std::this_thread::sleep_for(FAILED_ITERATION_DELAY);
        }
        last_error = error;
    }
}

// ---------------------------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------------------------
Calibration RealTimeTracker::calibration() const {
    std::lock_guard guard(calibration_lock_);
    return calibration_;
}

void RealTimeTracker::set_calibration(const Calibration& marks) {
    std::lock_guard guard(calibration_lock_);
    calibration_ = marks;
}

Calibration RealTimeTracker::update_calibration(const std::function<void(Calibration&)>& change) {
    std::lock_guard guard(calibration_lock_);
    Calibration next = calibration_;
    change(next);
    calibration_ = next;
    return next;
}

void RealTimeTracker::invert_perspective() {
    update_calibration([](Calibration& c) { c = perspective_inverted(c); });
}

// ---------------------------------------------------------------------------------------------
// Detection iteration
// ---------------------------------------------------------------------------------------------

IterationResult RealTimeTracker::process_frame(const cv::Mat& frame) {
    // Copy the pitch fields; the iteration works on the copy.
    PitchFields fields;
    int reset_seen = 0;
    {
        std::lock_guard guard(lock);
        fields = {state, prev_detection, no_detect_frames, vel_dx, vel_dy, smoothed_pos};
        reset_seen = reset_count;
    }

    // Detect and decide, with no lock held.
    const Calibration marks = calibration();
    const IterationOutcome out = pitch_iteration(
        fields, marks, frame.cols, frame.rows,
        [&](const SearchPlan& p) {
            return detector_->detect(frame(cv::Range(p.y0, p.y1), cv::Range(p.x0, p.x1)), p.conf);
        },
        alpha);

    // Write back and publish, unless a reset came meanwhile.
    std::lock_guard guard(lock);
    IterationResult result;
    if (reset_count == reset_seen) {
        _publish(out.fields.state, out.latest_pos);
        prev_detection = out.fields.prev_detection;
        no_detect_frames = out.fields.no_detect_frames;
        vel_dx = out.fields.vel_dx;
        vel_dy = out.fields.vel_dy;
        smoothed_pos = out.fields.smoothed_pos;
        yolo_raw_detection = out.chosen;
        result.published = true;
    }
    result.state = state;
    result.latest_pos = latest_pos;
    result.yolo_raw_detection = yolo_raw_detection;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------------------------
std::optional<BallPosition> RealTimeTracker::get_latest_position() {
    std::lock_guard guard(lock);
    return latest_pos;
}

void RealTimeTracker::_publish(TrackerState next, std::optional<BallPosition> pos) {
    if (next == TrackerState::TRACKING && state != TrackerState::TRACKING) {
        ++pitch_count_;
        pitch_positions_.clear();
    }
    state = next;
    latest_pos = pos;
    if (next == TrackerState::TRACKING && pos && pitch_positions_.size() < MAX_PITCH_POSITIONS)
        pitch_positions_.push_back(*pos);
}

void RealTimeTracker::read_pitch(std::uint64_t pitch, std::size_t from, PitchTrace& out) {
    std::lock_guard guard(lock);
    out.pitch = pitch_count_;
    out.state = state;
    out.latest_pos = latest_pos;
    const std::size_t first = pitch == pitch_count_ ? std::min(from, pitch_positions_.size()) : 0;
    out.positions.assign(pitch_positions_.begin() + static_cast<std::ptrdiff_t>(first),
                         pitch_positions_.end());
}

void RealTimeTracker::reset_state() {
    std::lock_guard guard(lock);
    state = TrackerState::IDLE;
    prev_detection.reset();
    smoothed_pos.reset();
    latest_pos.reset();
    no_detect_frames = 0;
    reset_count += 1;
}

// ---------------------------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------------------------
void RealTimeTracker::_forget_preview() {
    std::lock_guard guard(lock);
    _raw_preview = cv::Mat();
    _preview_dirty = false;
    latest_frame = cv::Mat();
}

cv::Mat RealTimeTracker::get_latest_frame() {
    cv::Mat source;
    {
        std::lock_guard guard(lock);
        if (!_preview_dirty || _raw_preview.empty()) return latest_frame;
        _preview_dirty = false;
        source = _raw_preview;
    }
    cv::Mat img = draw_preview_marks(source, calibration(), flip_v, state);
    std::optional<Candidate> detection;
    {
        std::lock_guard guard(lock);
        detection = yolo_raw_detection;
    }
    draw_preview_detection(img, detection, source.size());
    cv::Mat rgb = preview_to_rgb(img);
    std::lock_guard guard(lock);
    latest_frame = rgb;
    return rgb;
}

}  // namespace quorvex::tracker
