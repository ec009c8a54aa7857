// One detection iteration on plain data: pitch_iteration with pitch fields and marks in, a
// scripted detect callable (no tracker object, no image), and the plan, the choice, the new
// fields and the published position out. The default calibration: home (640, 600), pitcher
// (640, 200), windup box centre (640, 150), 60 x 200 (x 611..669, y 51..249); corridor length 400,
// so in IDLE candidates less than 140 px from home are dropped. Frames of 1280 x 720.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvex/tracker/pitch.hpp"

namespace quorvex::tracker {
namespace {

constexpr TrackerState IDLE = TrackerState::IDLE;
constexpr TrackerState TRACKING = TrackerState::TRACKING;
constexpr TrackerState LANDED = TrackerState::LANDED;
constexpr int FRAME_W = 1280;
constexpr int FRAME_H = 720;

// The detector's answers, call after call: the balls it sees (centres and radii in the frame),
// given back as boxes in the pixels of the region asked for (a ball whose centre lies outside the
// region is not seen). Records every plan it was given.
struct ScriptedDetect {
    std::vector<std::vector<Candidate>> seen;  // per call; nothing once used up
    std::vector<SearchPlan> plans;

    DetectFn fn() {
        return [this](const SearchPlan& p) {
            std::vector<Box> boxes;
            const size_t call = plans.size();
            plans.push_back(p);
            if (call >= seen.size()) return boxes;
            for (const Candidate& c : seen[call]) {
                if (c.x < p.x0 || c.x >= p.x1 || c.y < p.y0 || c.y >= p.y1) continue;
                boxes.push_back({c.x - c.radius - p.x0, c.y - c.radius - p.y0, c.x + c.radius - p.x0,
                                 c.y + c.radius - p.y0});
            }
            return boxes;
        };
    }
};

// TRACKING at `prev` with the step `vel`, smoothed at `prev` with radius 10.
PitchFields tracking(Point prev, Point vel, int misses = 0) {
    return {TRACKING, prev, misses, vel.x, vel.y, SmoothedPos{double(prev.x), double(prev.y), 10}};
}
PitchFields idle(std::optional<Point> prev = std::nullopt) { return {IDLE, prev, 0, 0, 0, std::nullopt}; }

// The fields an iteration leaves that a table checks (the smoothed position shows in latest_pos).
struct Fields {
    TrackerState state;
    std::optional<Point> prev_detection;
    int no_detect_frames = 0;
    int vel_dx = 0, vel_dy = 0;
};

struct IterationCase {
    const char* name;
    PitchFields in;
    std::vector<Candidate> seen;
    SearchPlan plan;
    std::optional<Candidate> chosen;
    Fields out;
    std::optional<BallPosition> latest_pos;
};

constexpr SearchPlan IDLE_FRAME{0, 0, FRAME_W, FRAME_H, IDLE_CONFIDENCE};
constexpr SearchPlan WHOLE_FRAME{0, 0, FRAME_W, FRAME_H, WHOLE_FRAME_CONFIDENCE};
// Prediction (640, 280), 360 px around it, clipped to the frame.
constexpr SearchPlan WINDOW_AT_280{280, 0, 1000, 640, WINDOW_CONFIDENCE};
// Prediction (640, 300) after a miss, or with no step from (640, 300).
constexpr SearchPlan WINDOW_AT_300{280, 0, 1000, 660, WINDOW_CONFIDENCE};

const IterationCase ITERATION_CASES[] = {
    // --- IDLE: the whole frame at 0.25 ---
    {"idle_nothing_seen", idle(), {}, IDLE_FRAME, std::nullopt, {IDLE, std::nullopt}, std::nullopt},
    {"idle_in_the_box_is_remembered",
     idle(),
     {{640, 240, 10}},
     IDLE_FRAME,
     Candidate{640, 240, 10},
     {IDLE, Point{640, 240}},
     std::nullopt},
    {"idle_out_of_the_box_with_a_step_of_20_starts",
     idle(Point{640, 240}),
     {{640, 260, 12}},
     IDLE_FRAME,
     Candidate{640, 260, 12},
     {TRACKING, Point{640, 260}, 0, 0, 20},
     BallPosition{640, 260, 12}},
    {"idle_a_step_of_3_does_not_start",
     idle(Point{640, 248}),
     {{640, 251, 10}},
     IDLE_FRAME,
     Candidate{640, 251, 10},
     {IDLE, Point{640, 251}},
     std::nullopt},
    {"idle_a_step_of_4_starts",
     idle(Point{640, 251}),
     {{640, 255, 10}},
     IDLE_FRAME,
     Candidate{640, 255, 10},
     {TRACKING, Point{640, 255}, 0, 0, 4},
     BallPosition{640, 255, 10}},
    {"idle_moving_inside_the_box_never_starts",
     idle(Point{640, 60}),
     {{640, 240, 10}},
     IDLE_FRAME,
     Candidate{640, 240, 10},
     {IDLE, Point{640, 240}},
     std::nullopt},
    {"idle_never_seen_in_the_box_nothing_chosen",
     idle(),
     {{640, 300, 10}},
     IDLE_FRAME,
     std::nullopt,
     {IDLE, std::nullopt},
     std::nullopt},
    {"idle_250_px_from_the_last_is_not_chosen",
     idle(Point{640, 240}),
     {{790, 440, 10}},
     IDLE_FRAME,
     std::nullopt,
     {IDLE, Point{640, 240}},
     std::nullopt},
    {"idle_130_px_from_home_is_dropped",
     idle(Point{640, 240}),
     {{640, 470, 10}},
     IDLE_FRAME,
     std::nullopt,
     {IDLE, Point{640, 240}},
     std::nullopt},
    {"idle_sideways_out_of_the_box_does_not_start",
     idle(Point{640, 240}),
     {{700, 240, 10}},
     IDLE_FRAME,
     Candidate{700, 240, 10},
     {IDLE, Point{700, 240}},
     std::nullopt},
    {"idle_the_box_beats_a_larger_ball",
     idle(),
     {{640, 300, 30}, {630, 200, 8}},
     IDLE_FRAME,
     Candidate{630, 200, 8},
     {IDLE, Point{630, 200}},
     std::nullopt},
    {"idle_first_of_equal_radii_in_the_box",
     idle(),
     {{650, 220, 8}, {630, 210, 8}},
     IDLE_FRAME,
     Candidate{650, 220, 8},
     {IDLE, Point{650, 220}},
     std::nullopt},
    // Out of the box: the largest within 250 px of the last one, which here starts (30 px on).
    {"idle_largest_near_the_last_one",
     idle(Point{640, 240}),
     {{700, 260, 6}, {600, 270, 9}, {900, 260, 20}},
     IDLE_FRAME,
     Candidate{600, 270, 9},
     {TRACKING, Point{600, 270}, 0, -40, 30},
     BallPosition{600, 270, 9}},

    // --- TRACKING: the search window around the prediction at 0.1 ---
    {"tracking_miss_publishes_nothing",
     tracking({640, 260}, {0, 20}),
     {},
     WINDOW_AT_280,
     std::nullopt,
     {TRACKING, Point{640, 260}, 1, 0, 20},
     std::nullopt},
    {"tracking_window_after_a_miss",
     tracking({640, 260}, {0, 20}, 1),
     {},
     WINDOW_AT_300,
     std::nullopt,
     {TRACKING, Point{640, 260}, 2, 0, 20},
     std::nullopt},
    // Smoothed: 0.4 x (650, 280, 10) + 0.6 x (640, 260, 10).
    {"tracking_first_of_equal_distances",
     tracking({640, 260}, {0, 20}),
     {{650, 280, 10}, {630, 280, 10}},
     WINDOW_AT_280,
     Candidate{650, 280, 10},
     {TRACKING, Point{650, 280}, 0, 10, 20},
     BallPosition{644, 268, 10}},
    {"tracking_nearest_to_the_prediction",
     tracking({640, 260}, {0, 20}),
     {{700, 300, 10}, {645, 285, 10}},
     WINDOW_AT_280,
     Candidate{645, 285, 10},
     {TRACKING, Point{645, 285}, 0, 5, 25},
     BallPosition{642, 270, 10}},
    // (642, 268.4, 10.8) truncated.
    {"tracking_smoothed_position_truncated",
     tracking({640, 260}, {0, 20}),
     {{645, 281, 12}},
     WINDOW_AT_280,
     Candidate{645, 281, 12},
     {TRACKING, Point{645, 281}, 0, 5, 21},
     BallPosition{642, 268, 10}},
    {"tracking_12_px_back_is_a_miss",
     tracking({640, 400}, {0, 20}),
     {{640, 388, 10}},
     {280, 60, 1000, 720, WINDOW_CONFIDENCE},
     std::nullopt,
     {TRACKING, Point{640, 400}, 1, 0, 20},
     std::nullopt},
    {"tracking_10_px_back_lands_beyond_0_3",
     tracking({640, 400}, {0, 20}),
     {{640, 390, 10}},
     {280, 60, 1000, 720, WINDOW_CONFIDENCE},
     Candidate{640, 390, 10},
     {LANDED, Point{640, 390}, 0, 0, -10},
     BallPosition{640, 396, 10}},
    {"tracking_7_px_back_at_0_3025_lands",
     tracking({640, 328}, {0, 20}),
     {{640, 321, 10}},
     {280, 0, 1000, 708, WINDOW_CONFIDENCE},
     Candidate{640, 321, 10},
     {LANDED, Point{640, 321}, 0, 0, -7},
     BallPosition{640, 325, 10}},
    {"tracking_7_px_back_at_exactly_0_3_goes_on",
     tracking({640, 327}, {0, 20}),
     {{640, 320, 10}},
     {280, 0, 1000, 707, WINDOW_CONFIDENCE},
     Candidate{640, 320, 10},
     {TRACKING, Point{640, 320}, 0, 0, -7},
     BallPosition{640, 324, 10}},
    {"tracking_4_px_back_goes_on",
     tracking({640, 400}, {0, 20}),
     {{640, 396, 10}},
     {280, 60, 1000, 720, WINDOW_CONFIDENCE},
     Candidate{640, 396, 10},
     {TRACKING, Point{640, 396}, 0, 0, -4},
     BallPosition{640, 398, 10}},
    // 0.4 x 600 + 0.6 x 590: landed at home and still published.
    {"tracking_home_reached_lands_and_publishes",
     tracking({640, 590}, {0, 10}),
     {{640, 600, 10}},
     {280, 240, 1000, 720, WINDOW_CONFIDENCE},
     Candidate{640, 600, 10},
     {LANDED, Point{640, 600}, 0, 0, 10},
     BallPosition{640, 594, 10}},
    // Prediction x 1639: one column of the frame left; 1640: none, so the whole frame at 0.15.
    {"tracking_window_clipped_to_one_column",
     tracking({1270, 400}, {369, 0}),
     {},
     {1279, 40, FRAME_W, FRAME_H, WINDOW_CONFIDENCE},
     std::nullopt,
     {TRACKING, Point{1270, 400}, 1, 369, 0},
     std::nullopt},
    {"tracking_empty_window_takes_the_whole_frame",
     tracking({1270, 400}, {370, 0}),
     {},
     WHOLE_FRAME,
     std::nullopt,
     {TRACKING, Point{1270, 400}, 1, 370, 0},
     std::nullopt},
    // Search radius 160 + 20 per miss; from the eighth miss the whole frame at 0.15.
    {"tracking_7_misses_radius_300_window",
     tracking({640, 300}, {0, 0}, 7),
     {{940, 300, 10}},
     WINDOW_AT_300,
     Candidate{940, 300, 10},
     {TRACKING, Point{940, 300}, 0, 300, 0},
     BallPosition{760, 300, 10}},
    {"tracking_7_misses_301_px_is_a_miss",
     tracking({640, 300}, {0, 0}, 7),
     {{941, 300, 10}},
     WINDOW_AT_300,
     std::nullopt,
     {TRACKING, Point{640, 300}, 8, 0, 0},
     std::nullopt},
    {"tracking_8_misses_whole_frame_radius_320",
     tracking({640, 300}, {0, 0}, 8),
     {{960, 300, 10}},
     WHOLE_FRAME,
     Candidate{960, 300, 10},
     {TRACKING, Point{960, 300}, 0, 320, 0},
     BallPosition{768, 300, 10}},
    {"tracking_15_misses_radius_460",
     tracking({640, 300}, {0, 0}, 15),
     {{1100, 300, 10}},
     WHOLE_FRAME,
     Candidate{1100, 300, 10},
     {TRACKING, Point{1100, 300}, 0, 460, 0},
     BallPosition{824, 300, 10}},
    {"tracking_fifteenth_miss_goes_on",
     tracking({640, 300}, {0, 0}, 14),
     {},
     WHOLE_FRAME,
     std::nullopt,
     {TRACKING, Point{640, 300}, 15, 0, 0},
     std::nullopt},
    {"tracking_sixteenth_miss_lands",
     tracking({640, 300}, {0, 0}, 15),
     {{1101, 300, 10}},
     WHOLE_FRAME,
     std::nullopt,
     {LANDED, Point{640, 300}, 16, 0, 0},
     std::nullopt},

    // --- LANDED: the whole frame at 0.25, the largest for the preview, nothing published ---
    {"landed_largest_first_of_equal_radii",
     {LANDED, Point{640, 600}, 0, 0, 10, SmoothedPos{640, 594, 10}},
     {{640, 300, 6}, {900, 500, 9}, {100, 100, 9}},
     IDLE_FRAME,
     Candidate{900, 500, 9},
     {LANDED, Point{640, 600}, 0, 0, 10},
     std::nullopt},
    {"landed_a_new_pitch_is_not_seen",
     {LANDED, Point{640, 240}, 0, 0, 10, std::nullopt},
     {{640, 260, 10}},
     IDLE_FRAME,
     Candidate{640, 260, 10},
     {LANDED, Point{640, 240}, 0, 0, 10},
     std::nullopt},
};

void PrintTo(const IterationCase& c, std::ostream* os) { *os << c.name; }

class Iteration : public ::testing::TestWithParam<IterationCase> {};

TEST_P(Iteration, PlanChoiceFieldsAndPosition) {
    const IterationCase& c = GetParam();
    ScriptedDetect detect{{c.seen}, {}};
    const IterationOutcome out = pitch_iteration(c.in, Calibration{}, FRAME_W, FRAME_H, detect.fn());

    ASSERT_EQ(detect.plans.size(), 1u) << "the detector runs once per iteration";
    EXPECT_EQ(detect.plans[0], c.plan);
    EXPECT_EQ(out.plan, c.plan);
    EXPECT_EQ(out.chosen, c.chosen);
    EXPECT_EQ(out.fields.state, c.out.state);
    EXPECT_EQ(out.fields.prev_detection, c.out.prev_detection);
    EXPECT_EQ(out.fields.no_detect_frames, c.out.no_detect_frames);
    EXPECT_EQ(out.fields.vel_dx, c.out.vel_dx);
    EXPECT_EQ(out.fields.vel_dy, c.out.vel_dy);
    EXPECT_EQ(out.latest_pos, c.latest_pos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Iteration, ::testing::ValuesIn(ITERATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Iterations one after another from a fresh IDLE, each handing its fields to the next, as the
// detection thread does: the state after each.
TEST(IterationSequence, StatesFromAFreshStart) {
    struct Case {
        const char* name;
        std::vector<Point> seen;  // one ball per iteration (radius 10); (-1, -1): nothing seen
        std::vector<TrackerState> states;
    };
    const Case cases[] = {
        {"in the box, then out with a step of 20", {{640, 240}, {640, 260}}, {IDLE, TRACKING}},
        {"a step of 3.0 is not enough, 4 is", {{640, 248}, {640, 251}, {640, 255}}, {IDLE, IDLE, TRACKING}},
        {"a ball that stays in the box never starts",
         {{640, 60}, {640, 120}, {640, 180}, {640, 240}, {640, 248}, {620, 100}},
         {IDLE, IDLE, IDLE, IDLE, IDLE, IDLE}},
        {"the last ball is kept through a gap",
         {{640, 240}, {-1, -1}, {-1, -1}, {-1, -1}, {650, 300}},
         {IDLE, IDLE, IDLE, IDLE, TRACKING}},
        // Started, followed 40 px a step down the corridor, landed at home.
        {"a whole pitch",
         {{640, 240},
          {640, 260},
          {640, 300},
          {640, 340},
          {640, 380},
          {640, 420},
          {640, 460},
          {640, 500},
          {640, 540},
          {640, 580},
          {640, 620}},
         {IDLE, TRACKING, TRACKING, TRACKING, TRACKING, TRACKING, TRACKING, TRACKING, TRACKING, TRACKING,
          LANDED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDetect detect;
        for (const Point& p : c.seen) {
            detect.seen.push_back({});
            if (p.x >= 0) detect.seen.back().push_back({p.x, p.y, 10});
        }
        const DetectFn fn = detect.fn();
        PitchFields fields;
        for (size_t i = 0; i < c.seen.size(); ++i) {
            fields = pitch_iteration(fields, Calibration{}, FRAME_W, FRAME_H, fn).fields;
            EXPECT_EQ(fields.state, c.states[i]) << "iteration " << i;
        }
    }
}

// Marks that coincide leave no corridor: no step towards home, progress 0 everywhere; only the
// misses land a pitch.
TEST(IterationMarks, CoincidingMarksDivideByNothing) {
    Calibration marks;
    marks.home_x = 640;
    marks.home_y = 200;
    ScriptedDetect detect{{{{640, 300, 10}}, {{640, 305, 10}}}, {}};
    const DetectFn fn = detect.fn();
    EXPECT_EQ(pitch_iteration(idle(Point{640, 240}), marks, FRAME_W, FRAME_H, fn).fields.state, IDLE);
    const IterationOutcome followed =
        pitch_iteration(tracking({640, 300}, {0, 5}), marks, FRAME_W, FRAME_H, fn);
    EXPECT_EQ(followed.fields.state, TRACKING);
    EXPECT_EQ(followed.chosen, (Candidate{640, 305, 10}));
    EXPECT_EQ(pitch_iteration(tracking({640, 305}, {0, 5}, 15), marks, FRAME_W, FRAME_H, fn).fields.state,
              LANDED);
}

}  // namespace
}  // namespace quorvex::tracker
