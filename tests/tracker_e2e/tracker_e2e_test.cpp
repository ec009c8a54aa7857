// The tracker end to end: the committed detector model, the state machine and the published
// positions, iteration by iteration on every frame of synthetic pitch videos (written as MJPG AVI
// and read back, as a camera file would be), against the videos' ground truth. What the program's
// replay does between pitches, the test does too: reset_state once a pitch has landed. Last, the
// tracker's own threads on a pitch video played as a camera, at its real 60 frames per second.
// And the detector's boxes on a pitch video against those of the input made the plain way.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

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

// The program's route: the video file is the camera, the capture thread gives its frames at the
// file's own 60 frames per second (no frame held), the detection thread runs on each new one, and
// the main thread only reads the results. The pitch is followed and lands.
TEST_F(TrackerEndToEnd, APitchAtRealSpeedIsFollowedByTheTrackerThreads) {
    // OpenCV's DNN module, the fallback detector, runs the model at about 19 iterations a second on
    // two cores: too few for the positions of one pitch at 60 frames a second. The route is the same.
    if (!HAVE_ONNXRUNTIME) GTEST_SKIP() << "real speed needs the ONNX Runtime detector";
    const ps::PitchVideo video(pitches(101, 1));
    write_video(video, dir / "v.avi", dir / "v.json");
    TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    options.model_path = std::filesystem::path(QUORVEX_SOURCE_DIR) / "assets" / "models" / "best.onnx";
    RealTimeTracker tracker((dir / "v.avi").string(), std::move(options));
    tracker.start();

    // The whole video and a margin: the landing may come on the frames after its end, which
    // play again from its start. The main thread reads the tracker's record of the pitch, as the
    // ball does, so nothing depends on how often it looks.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(video.frame_count() / ps::FRAMES_PER_SECOND + 2.0);
    while (std::chrono::steady_clock::now() < end && tracker.get_state() != TrackerState::LANDED)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tracker.stop();
    PitchTrace trace;
    tracker.read_pitch(0, 0, trace);
    EXPECT_EQ(trace.pitch, 1u) << "the pitch was not followed (or followed as several)";
    EXPECT_EQ(trace.state, TrackerState::LANDED) << "the pitch did not land";
    std::set<int> heights;  // of the published positions
    for (const BallPosition& pos : trace.positions) heights.insert(pos.y);
    EXPECT_GT(static_cast<int>(heights.size()), SAMPLES_FOR_A_PITCH) << "a flight of a few positions";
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
