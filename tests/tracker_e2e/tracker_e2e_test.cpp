// The tracker end to end: the committed detector model, the state machine and the published
// positions, iteration by iteration on every frame of synthetic pitch videos (written as MJPG AVI
// and read back, as a camera file would be), against the videos' ground truth. What the program's
// replay does between pitches, the test does too: reset_state once a pitch has landed. Last, the
// tracker's own threads on a pitch video played as a camera, at its real 60 frames per second.
// And the detector's boxes on a pitch video against those of the input made the plain way.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include "patience.hpp"
#include "quorvex/pitchsim/pitchsim.hpp"
#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace quorvex::tracker {
namespace {

namespace ps = quorvex::pitchsim;

// How far a published position may be from where the ball is. The detector's own centre error
// is about 1.5 px; the blurred flight and whole-pixel positions add a little.
constexpr double RAW_TOLERANCE_PX = 4.0;
// The published position is smoothed; compared with the truth smoothed the same way it also
// carries the truncation to whole pixels of each step.
constexpr double SMOOTHED_TOLERANCE_PX = 4.0;
// A pitch counts for the program when more than this many published positions rise along the
// corridor (towards home, which with the default calibration is down the picture).
constexpr int SAMPLES_FOR_A_PITCH = 3;

// One detection iteration as the test saw it.
struct Step {
    int frame = 0;
    IterationResult result;
};

class TrackerEndToEnd : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("tracker_e2e_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the video, then runs the tracker on each of its frames in order, resetting it on the
    // iteration after one that landed.
    std::vector<Step> track(const ps::PitchVideo& video) {
        write_video(video, dir / "v.avi", dir / "v.json");
        TrackerOptions options;
        options.config_file = dir / "config_quorvex.json";  // none there: the default calibration
        options.model_path = std::filesystem::path(QUORVEX_SOURCE_DIR) / "assets" / "models" / "best.onnx";
        options.open_camera = false;
        RealTimeTracker tracker(0, std::move(options));

        cv::VideoCapture cap((dir / "v.avi").string());
        EXPECT_TRUE(cap.isOpened());
        std::vector<Step> steps;
        cv::Mat frame;
        for (int f = 0; cap.read(frame); ++f) {
            if (!steps.empty() && steps.back().result.state == TrackerState::LANDED) tracker.reset_state();
            steps.push_back({f, tracker.process_frame(frame)});
        }
        EXPECT_EQ(static_cast<int>(steps.size()), video.frame_count()) << "every frame read back";
        return steps;
    }
};

ps::Options pitches(std::uint64_t seed, int count) {
    ps::Options o;
    o.seed = seed;
    o.pitches = count;
    return o;
}

double distance(const Candidate& c, const ps::Ball& b) { return std::hypot(c.x - b.x, c.y - b.y); }

// One pitch as the tracker followed it: where it started and landed, and what it published.
struct Followed {
    int start = -1, landed = -1;  // frames of the first TRACKING and the first LANDED iteration
    int rising = 0;               // published positions lower in the picture than the one before
    int published = 0;
};

TEST_F(TrackerEndToEnd, EachPitchIsFollowedOnceFromReleaseToThePlate) {
    for (std::uint64_t seed : {101, 102}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const ps::PitchVideo video(pitches(seed, 2));
        const ps::Truth& truth = video.truth();
        const std::vector<Step> steps = track(video);

        std::vector<Followed> followed;
        double sx = 0, sy = 0;  // the truth smoothed as the tracker smooths its positions
        bool smoothing = false;
        int last_y = -1;  // of the last published position; -1: none yet in this pitch
        TrackerState previous = TrackerState::IDLE;
        for (const Step& s : steps) {
            const IterationResult& r = s.result;
            ASSERT_TRUE(r.published) << "no reset comes during an iteration here";
            const auto& ft = truth.frames.at(static_cast<std::size_t>(s.frame));
            if (previous == TrackerState::IDLE && r.state == TrackerState::TRACKING) {
                followed.push_back({s.frame});
                smoothing = false;
                last_y = -1;
            }
            if (previous == TrackerState::TRACKING && r.state == TrackerState::LANDED)
                followed.back().landed = s.frame;
            // IDLE -> LANDED would skip the flight; LANDED only ever ends with the reset.
            EXPECT_FALSE(previous == TrackerState::IDLE && r.state == TrackerState::LANDED)
                << "frame " << s.frame;
            previous = r.state;

            if (!r.latest_pos) continue;
            SCOPED_TRACE(testing::Message() << "frame " << s.frame);
            ASSERT_TRUE(ft.ball) << "a position is published only while the ball is in sight";
            ASSERT_TRUE(r.yolo_raw_detection);
            EXPECT_LE(distance(*r.yolo_raw_detection, *ft.ball), RAW_TOLERANCE_PX);
            sx = smoothing ? SMOOTHING_ALPHA * ft.ball->x + (1 - SMOOTHING_ALPHA) * sx : ft.ball->x;
            sy = smoothing ? SMOOTHING_ALPHA * ft.ball->y + (1 - SMOOTHING_ALPHA) * sy : ft.ball->y;
            smoothing = true;
            EXPECT_LE(std::hypot(r.latest_pos->x - sx, r.latest_pos->y - sy), SMOOTHED_TOLERANCE_PX);
            Followed& p = followed.back();
            ++p.published;
            if (last_y >= 0 && r.latest_pos->y > last_y) ++p.rising;
            last_y = r.latest_pos->y;
        }

        ASSERT_EQ(followed.size(), truth.pitches.size()) << "each pitch starts exactly once";
        for (std::size_t k = 0; k < followed.size(); ++k) {
            const ps::PitchTruth& t = truth.pitches[k];
            const Followed& p = followed[k];
            SCOPED_TRACE(testing::Message() << "pitch " << k);
            EXPECT_GE(p.start, t.release_frame) << "not before the ball has left the hand";
            EXPECT_LT(p.start, t.plate_frame);
            // At the plate, or when the ball, caught short of it, has been out of sight too long.
            EXPECT_GE(p.landed, t.plate_frame - 2) << "not on the way";
            EXPECT_LE(p.landed, t.last_frame + MAX_MISSES + 1);
            EXPECT_GT(p.rising, SAMPLES_FOR_A_PITCH);
        }
    }
}

TEST_F(TrackerEndToEnd, NoPitchNeverLeavesIdle) {
    for (std::uint64_t seed : {104, 105}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ps::Options o = pitches(seed, 0);
        o.frames = 240;
        const ps::PitchVideo video(o);
        ASSERT_FALSE(video.truth().distractors.empty());
        for (const Step& s : track(video)) {
            EXPECT_EQ(s.result.state, TrackerState::IDLE) << "frame " << s.frame;
            EXPECT_FALSE(s.result.latest_pos) << "frame " << s.frame;
        }
    }
}

// What the real-speed test's detector saw: the tracker's own detector, with a record of the
// video frame that each iteration ran on (told by its picture) and of the tracker's state as the
// iteration began.
class WatchedDetector final : public Detector {
public:
    struct Iteration {
        int frame = -1;  // -1: a picture that is none of the video's frames
        TrackerState state = TrackerState::IDLE;
    };

    // `frame_of`: each frame's number by its picture's hash (picture_hash).
    WatchedDetector(std::unique_ptr<Detector> inner, std::unordered_map<std::uint64_t, int> frame_of)
        : inner_(std::move(inner)), frame_of_(std::move(frame_of)) {}

    // The tracker whose state the record takes (set once it is made, before its threads start).
    void watch(const RealTimeTracker& tracker) { tracker_ = &tracker; }

    std::vector<Box> detect(const cv::Mat& img, float conf_threshold) override {
        // A search window is a region of the whole frame, which the hash is of.
        cv::Size whole;
        cv::Point offset;
        img.locateROI(whole, offset);
        const cv::Mat frame(whole, img.type(), const_cast<uchar*>(img.datastart), img.step);
        const auto found = frame_of_.find(picture_hash(frame));
        {
            std::lock_guard guard(mutex_);
            iterations_.push_back({found != frame_of_.end() ? found->second : -1,
                                   tracker_ != nullptr ? tracker_->get_state() : TrackerState::IDLE});
        }
        return inner_->detect(img, conf_threshold);
    }

    std::vector<Iteration> iterations() const {
        std::lock_guard guard(mutex_);
        return iterations_;
    }

    // FNV-1a over the picture's rows, eight bytes at a time (and the bytes left at a row's end).
    static std::uint64_t picture_hash(const cv::Mat& picture) {
        std::uint64_t h = 1469598103934665603ull;
        const std::size_t row_bytes = picture.cols * picture.elemSize();
        for (int y = 0; y < picture.rows; ++y) {
            const uchar* row = picture.ptr(y);
            std::size_t i = 0;
            for (std::uint64_t word = 0; i + sizeof word <= row_bytes; i += sizeof word) {
                std::memcpy(&word, row + i, sizeof word);
                h = (h ^ word) * 1099511628211ull;
            }
            for (; i < row_bytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
        }
        return h;
    }

private:
    std::unique_ptr<Detector> inner_;
    const std::unordered_map<std::uint64_t, int> frame_of_;
    const RealTimeTracker* tracker_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Iteration> iterations_;
};

// The program's route: the video file is the camera, the capture thread gives its frames at the
// file's own 60 frames per second (no frame held), the detection thread runs on each new one, and
// the main thread only reads the results. The pitch is followed and lands, and each iteration that
// ran on the flight published a position. How many iterations fall on the flight is the detector's
// rate during the test: over a dozen on an idle machine, a few on a busy one (the test runs alone,
// but other work may share the machine), so that rate, as the test measured it, sets how many
// positions the pitch must have.
TEST_F(TrackerEndToEnd, APitchAtRealSpeedIsFollowedByTheTrackerThreads) {
    // OpenCV's DNN module, the fallback detector, runs the model at about 19 iterations a second on
    // two cores: too few for the positions of one pitch at 60 frames a second. The route is the same.
    if (!HAVE_ONNXRUNTIME) GTEST_SKIP() << "real speed needs the ONNX Runtime detector";
    const ps::PitchVideo video(pitches(101, 1));
    const ps::PitchTruth& pitch = video.truth().pitches.at(0);
    write_video(video, dir / "v.avi", dir / "v.json");
    std::unordered_map<std::uint64_t, int> frame_of;
    {
        cv::VideoCapture cap((dir / "v.avi").string());
        cv::Mat f;
        for (int i = 0; cap.read(f); ++i) frame_of.emplace(WatchedDetector::picture_hash(f), i);
    }
    ASSERT_EQ(static_cast<int>(frame_of.size()), video.frame_count()) << "each frame tells itself apart";

    TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    auto watched = std::make_unique<WatchedDetector>(
        load_detector(std::filesystem::path(QUORVEX_SOURCE_DIR) / MODEL_ASSET, {}, {}), std::move(frame_of));
    WatchedDetector& detector = *watched;
    options.detector = std::move(watched);
    RealTimeTracker tracker((dir / "v.avi").string(), std::move(options));
    detector.watch(tracker);
    const auto started = std::chrono::steady_clock::now();
    tracker.start();

    // Until the pitch lands: on the frames after the video's end, which play again from its start,
    // and on a busy machine only in a later play if the detector missed the first. The main thread
    // reads the tracker's record of the pitch, as the ball does, so nothing depends on how often
    // it looks.
    waiting::until([&] { return tracker.get_state() == TrackerState::LANDED; });
    tracker.stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    PitchTrace trace;
    tracker.read_pitch(0, 0, trace);
    EXPECT_EQ(trace.pitch, 1u) << "the pitch was not followed (or followed as several)";
    ASSERT_EQ(trace.state, TrackerState::LANDED) << "the pitch did not land";
    std::set<int> heights;  // of the published positions
    for (const BallPosition& pos : trace.positions) heights.insert(pos.y);

    // The iterations of the play of the video in which the pitch began (the one before the first in
    // TRACKING), from that one on; a play ends where the frame number goes back.
    const std::vector<WatchedDetector::Iteration> its = detector.iterations();
    for (const auto& it : its)
        ASSERT_GE(it.frame, 0) << "an iteration on a picture that is no frame of the video";
    const auto first_tracking = std::find_if(
        its.begin(), its.end(), [](const auto& it) { return it.state == TrackerState::TRACKING; });
    ASSERT_NE(first_tracking, its.begin());
    ASSERT_NE(first_tracking, its.end());
    const Calibration marks = tracker.calibration();
    const auto begun = first_tracking - 1;  // the iteration that began the pitch
    int on_flight = 0;  // on a frame with the ball out of the windup box and short of the plate
    for (auto it = begun; it != its.end() && (it == begun || it->frame > (it - 1)->frame); ++it) {
        const auto& ball = video.truth().frames.at(static_cast<std::size_t>(it->frame)).ball;
        if (ball && it->frame >= pitch.release_frame && it->frame < pitch.plate_frame &&
            !inside_windup(marks, static_cast<int>(ball->x), static_cast<int>(ball->y)))
            ++on_flight;
    }
    // Each of those iterations publishes a position (the first begins the pitch), but for one that
    // the detector may miss: over a dozen when the detector keeps up with the frames.
    const int expected = on_flight - 1;
    std::ostringstream measured;
    measured << std::fixed << std::setprecision(1) << its.size() << " iterations in " << seconds << " s ("
             << its.size() / seconds << " a second), " << on_flight << " of them on the flight; "
             << heights.size() << " heights published";
    std::cout << measured.str() << std::endl;
    EXPECT_GE(static_cast<int>(heights.size()), expected) << measured.str();
}

// The detector's input, made straight from the frame (and for a model of free height only as high
// as the frame reaches), gives on every engine the boxes that the plain route gives: the frame
// copied into a black square, blobFromImage of all 640 rows, the same decoding. On
// frames across a pitch video (ball held, in flight, gone), whole and as 720 x 720 search windows
// around the ball or clipped by the frame's edge, at the tracker's lowest threshold.
TEST(DetectorOnAPitchVideo, BoxesAreThoseOfThePaddedCanvasOnEveryEngine) {
    const std::filesystem::path source(QUORVEX_SOURCE_DIR);
    std::vector<std::pair<std::string, std::unique_ptr<InferenceEngine>>> engines;
    const std::filesystem::path best = source / "assets/models/best.onnx";
    engines.emplace_back("OpenCV DNN, best.onnx", std::make_unique<DnnEngine>(best));
    if (HAVE_ONNXRUNTIME) {
        engines.emplace_back("ONNX Runtime, best.onnx", load_onnxruntime_engine(best, {}));
        // A small model of free height, which ONNX Runtime gets only the rows of a whole frame
        // (384 of 640). (OpenCV DNN gets all 640 rows of such a model, and 4.6 misreads this
        // one's running sums.)
        engines.emplace_back(
            "ONNX Runtime, free height",
            load_onnxruntime_engine(source / "tests/tracker/data/tracker_free_height.onnx", {}));
    }

    const ps::PitchVideo video(pitches(103, 1));
    const ps::Truth& truth = video.truth();
    const ps::PitchTruth& pitch = truth.pitches.at(0);
    std::vector<int> frames = {0, pitch.set_frame, pitch.release_frame, video.frame_count() - 1};
    for (int f = pitch.release_frame + 3; f <= pitch.plate_frame; f += 6) frames.push_back(f);

    constexpr int WINDOW = 720;
    int with_boxes = 0;
    for (auto& [name, engine] : engines) {
        DetectorInput input;
        for (int f : frames) {
            const cv::Mat frame = video.frame(f);
            const auto& ball = truth.frames.at(static_cast<std::size_t>(f)).ball;
            const int cx = ball ? static_cast<int>(ball->x) : frame.cols / 2;
            const int x0 = std::clamp(cx - WINDOW / 2, 0, frame.cols - WINDOW);
            const cv::Mat images[] = {frame, frame(cv::Rect(x0, 0, WINDOW, WINDOW)),
                                      frame(cv::Rect(frame.cols - 500, 0, 500, frame.rows))};
            for (const cv::Mat& img : images) {
                SCOPED_TRACE(testing::Message() << name << ", frame " << f << ", " << img.size());
                const int side = std::max(img.cols, img.rows);
                cv::Mat square = cv::Mat::zeros(side, side, CV_8UC3);
                img.copyTo(square(cv::Rect(0, 0, img.cols, img.rows)));
                const cv::Mat blob =
                    cv::dnn::blobFromImage(square, BLOB_SCALE, cv::Size(MODEL_INPUT_SIZE, MODEL_INPUT_SIZE),
                                           cv::Scalar(), /*swapRB=*/true, /*crop=*/false, CV_32F);
                const std::vector<Box> expected = decode_yolov8_output(
                    engine->run(blob), side / static_cast<double>(MODEL_INPUT_SIZE), 0.1f);
                EXPECT_EQ(predict_with(*engine, input, img, 0.1f), expected);
                with_boxes += expected.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(with_boxes, static_cast<int>(frames.size())) << "the ball is found on many of them";
}

}  // namespace
}  // namespace quorvex::tracker
