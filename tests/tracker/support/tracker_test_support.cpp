// Helpers shared by the tracker's tests (see the header).
#include "tracker_test_support.hpp"

#include <cstdlib>
#include <ostream>
#include <stdexcept>

#include <opencv2/videoio.hpp>

namespace quorvex::tracker::testing {

// Looks first in tests/tracker/data, then falls back to tests/data without checking that the file
// is there; a name found only in tests/data yields that path.
std::filesystem::path fixture(const std::string& name) {
    const std::filesystem::path tests = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests";
    const std::filesystem::path own = tests / "tracker" / "data" / name;
    return std::filesystem::exists(own) ? own : tests / "data" / name;
}

// Throws if the model is missing, then links it under the folder at MODEL_ASSET; the link target
// is made absolute because a relative target would resolve from the link's own folder, not from
// where the test started.
WorkFolder::WorkFolder(const std::filesystem::path& model) {
    if (!std::filesystem::exists(model))
        throw std::runtime_error("the detector model is missing: " + model.string());
    const std::filesystem::path placed = dir_ / MODEL_ASSET;
    std::filesystem::create_directories(placed.parent_path());
    std::filesystem::create_symlink(std::filesystem::absolute(model), placed);
}

// Goes back to the starting folder only if enter() ran; an error here is ignored.
WorkFolder::~WorkFolder() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
}

void WorkFolder::enter() {
    // Only the first enter() records the folder, so entering twice still returns to the original
    // one.
    if (previous_.empty()) previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
}

// Logs each call as its region in the whole image, the threshold and the first channel of the
// middle pixel (-1 for an empty or non-CV_8UC3 image), then answers with the next scripted view,
// else `repeat`, else nothing.
std::vector<Box> ScriptedDetector::detect(const cv::Mat& img, float conf_threshold) {
    // Runs before the lock is taken.
    if (on_detect) on_detect();
    cv::Size whole;
    cv::Point offset;
    img.locateROI(whole, offset);
    const cv::Rect region(offset, img.size());
    const int middle =
        !img.empty() && img.type() == CV_8UC3 ? img.at<cv::Vec3b>(img.rows / 2, img.cols / 2)[0] : -1;

    std::lock_guard guard(mutex_);
    calls_.push_back({region, conf_threshold, middle});
    View view;
    if (!script_.empty()) {
        view = std::move(script_.front());
        script_.pop_front();
    } else if (repeat) {
        view = *repeat;
    }
    std::vector<Box> boxes;
    for (const ScriptedBall& b : view) {
        // Balls are placed in whole-image coordinates; a ball whose centre lies outside the
        // region, or whose score is below the threshold, is dropped. For a region at offset (100,
        // 50) and a ball at (120, 60) with r 5, the box is (15, 5, 25, 15).
        if (!region.contains({b.x, b.y}) || b.score < conf_threshold) continue;
        boxes.push_back(
            {b.x - b.r - offset.x, b.y - b.r - offset.y, b.x + b.r - offset.x, b.y + b.r - offset.y});
    }
    return boxes;
}

void ScriptedDetector::push(View view) {
    std::lock_guard guard(mutex_);
    script_.push_back(std::move(view));
}

void ScriptedDetector::push(std::initializer_list<View> views) {
    // Each view is copied and queued under its own lock, keeping the list's order.
    for (const View& v : views) push(v);
}

std::vector<DetectCall> ScriptedDetector::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

size_t ScriptedDetector::call_count() const {
    std::lock_guard guard(mutex_);
    return calls_.size();
}

ConsoleSink stream_console(std::ostream& out) {
    return [&out](std::string_view line) { out << line << '\n'; };
}

ScriptedTracker::ScriptedTracker(const std::filesystem::path& config, bool open_camera, CameraIndex camera,
                                 std::ostream* console) {
    auto scripted = std::make_unique<ScriptedDetector>();
    // The pointer is taken before ownership moves into the options, so tests can script the
    // detector the tracker uses.
    detector = scripted.get();
    TrackerOptions options;
    options.config_file = config;
    options.detector = std::move(scripted);
    options.open_camera = open_camera;
    if (console != nullptr) options.console = stream_console(*console);
    tracker = std::make_unique<RealTimeTracker>(std::move(camera), std::move(options));
}

cv::Mat blank_frame(int width, int height) { return cv::Mat::zeros(height, width, CV_8UC3); }

void write_video(const std::filesystem::path& path, cv::Size size, int count,
                 const std::function<void(int, cv::Mat&)>& draw, double fps) {
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, size);
    if (!writer.isOpened()) throw std::runtime_error("cannot write " + path.string());
    for (int i = 0; i < count; ++i) {
        // Every frame starts black before `draw` paints frame `i`.
        cv::Mat frame = cv::Mat::zeros(size, CV_8UC3);
        draw(i, frame);
        writer.write(frame);
    }
}

}  // namespace quorvex::tracker::testing
