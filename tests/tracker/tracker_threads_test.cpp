// The tracker's threads with the scripted detector (also run under ThreadSanitizer): a reset
// that arrives while the detector runs, the corridor swap seen by a concurrent reader, and a full run of both
// threads on a looping video while the main thread reads results, moves marks, flips, resets and changes the
// camera.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "patience.hpp"
#include "tracker_test_support.hpp"

namespace quorvex::tracker {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ScriptedTracker;
using testing::TempDir;
using testing::View;
using Access = RealTimeTrackerTestAccess;

// Holds the detection thread inside its n-th detect call until the test lets it go on.
class Gate {
public:
    // Runs in the detection thread at the start of every detect call.
    void arrive() {
        std::unique_lock l(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(l, [&] { return entered_ <= allowed_; });
    }
    void wait_until_inside(int call) {
        std::unique_lock l(mutex_);
        changed_.wait(l, [&] { return entered_ >= call; });
    }
    void allow(int calls) {
        std::lock_guard l(mutex_);
        allowed_ = calls;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int allowed_ = 0;
};

TEST(Threads, ResetWhileTheDetectorRunsPublishesNothingFromThatIteration) {
    TempDir dir;
    ScriptedTracker made(dir / "config_quorvex.json");
    RealTimeTracker& t = *made.tracker;
    Gate gate;
    made.detector->on_detect = [&] { gate.arrive(); };
    for (int y : {240, 260, 280}) made.detector->push(View{{640, y}});  // the third is held
    // The detection thread alone (no capture in this test), on a new frame every millisecond
    // handed over by hand: it runs one iteration per new frame.
    std::thread detection = Access::start_detection(t);
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        while (feeding) {
            Access::hand_over(t, testing::blank_frame());
            std::this_thread::sleep_for(1ms);
        }
    });

    gate.allow(2);
    gate.wait_until_inside(3);  // two iterations done, the third inside the detector
    EXPECT_EQ(t.get_state(), TrackerState::TRACKING);
    EXPECT_EQ(t.get_latest_position(), (BallPosition{640, 260, 10}));

    t.reset_state();
    EXPECT_EQ(t.get_state(), TrackerState::IDLE) << "at once";
    EXPECT_EQ(t.get_latest_position(), std::nullopt);

    gate.allow(3);
    gate.wait_until_inside(4);  // the held iteration has ended
    EXPECT_EQ(t.get_state(), TrackerState::IDLE);
    EXPECT_EQ(t.get_latest_position(), std::nullopt);
    EXPECT_EQ(Access::pitch(t).prev_detection, std::nullopt);
    EXPECT_EQ(Access::yolo_raw_detection(t), (Candidate{640, 260, 10})) << "from before the reset";

    feeding = false;
    feeder.join();
    gate.allow(1000);
    Access::stop_detection(t, detection);
}

// The corridor swap is seen whole: a reader on another thread, taking snapshots while the main
// thread swaps the ends again and again, only ever sees one of the whole corridors (a, b, then a
// with the windup box moved, then b again, and so on).
TEST(Threads, ConcurrentReaderNeverSeesAHalfSwappedCorridor) {
    TempDir dir;
    ScriptedTracker made(dir / "config_quorvex.json");
    RealTimeTracker& t = *made.tracker;
    const Calibration a = t.calibration();
    const Calibration b = perspective_inverted(a);
    const Calibration a2 = perspective_inverted(b);
    ASSERT_EQ(perspective_inverted(a2), b);
    std::atomic<bool> done{false};
    std::atomic<int> snapshots{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const Calibration c = t.calibration();
            if (c != a && c != b && c != a2) ++torn;
            ++snapshots;
        }
    });
    for (int i = 0; i < 20000 || snapshots < 1000; ++i) t.invert_perspective();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << snapshots << " snapshots";
}

// Endless pitches for the detection thread: the ball waits in the windup box, runs to home in
// steps of 25 px, then is gone until the next one.
View pitch_view(int iteration) {
    const int phase = iteration % 30;
    if (phase < 3) return {{640, 240}};
    if (phase < 20) return {{640, 240 + 25 * (phase - 2)}};
    return {};
}

TEST(Threads, FullRunWithTheMainThreadBusy) {
    TempDir dir;
    const std::filesystem::path video = dir / "clip.avi";
    // Played at its own frame rate: fast enough for several pitches in the run.
    testing::write_video(
        video, {1280, 720}, 12, [](int i, cv::Mat& f) { f.setTo(cv::Scalar::all(10 * i)); }, 240);
    std::ostringstream console;
    ScriptedTracker made(dir / "config_quorvex.json", true, video.string(), &console);
    RealTimeTracker& t = *made.tracker;
    int iteration = 0;  // detection thread only
    made.detector->on_detect = [&] {
        std::this_thread::sleep_for(1ms);  // as long as a small model takes, roughly
        made.detector->push(pitch_view(iteration++));
    };
    t.start();
    ASSERT_TRUE(Access::running(t));

    std::set<TrackerState> states_seen;
    int previews = 0;
    // At least 1.5 s, and on until a pitch has landed (slow builds and busy machines decode the
    // frames slowly), within the tests' patience.
    const auto end = Clock::now() + 1500ms;
    const waiting::Deadline landing;
    auto more = [&] {
        return Clock::now() < end || (!landing.passed() && !states_seen.count(TrackerState::LANDED));
    };
    for (int round = 0; more(); ++round) {
        states_seen.insert(t.get_state());
        if (t.get_latest_position()) {
            EXPECT_NE(t.get_state(), TrackerState::IDLE) << "only a reset, on this thread, leads to IDLE";
        }
        if (!t.get_latest_frame().empty()) ++previews;
        t.update_calibration([&](Calibration& c) {  // calibration writes while the threads read
            c.home_x = 640 + round % 3;
            c.windup_w = 60 + round % 2;
        });
        t.flip_h = round % 7 == 0;
        if (round % 50 == 0 && t.get_state() == TrackerState::LANDED) t.reset_state();
        if (round == 400) t.change_camera(video.string(), 1280, 720, 30, false, true);
        std::this_thread::sleep_for(1ms);
    }
    t.stop();
    EXPECT_FALSE(Access::running(t));
    EXPECT_GT(previews, 0);
    EXPECT_TRUE(states_seen.count(TrackerState::TRACKING)) << "no pitch was tracked";
    EXPECT_TRUE(states_seen.count(TrackerState::LANDED)) << "no pitch landed";
}

}  // namespace
}  // namespace quorvex::tracker
