// Pitch state machine: IDLE -> TRACKING -> LANDED, on plain data.
//
// Owns the pitch state, the candidate and position types, every threshold of the state machine
// and the steps of one detection iteration (where to look, candidates, choice, state step,
// smoothing). Knows nothing of cameras, images, threads or drawing: the caller runs the detector
// through a callback and publishes the outcome (RealTimeTracker::process_frame does both).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "quorvex/tracker/calibration.hpp"

namespace quorvex::tracker {

// ---------------------------------------------------------------------------------------------
// Thresholds of the state machine (image pixels, per iteration)
// ---------------------------------------------------------------------------------------------
inline constexpr float IDLE_CONFIDENCE = 0.25f;          // IDLE and LANDED: whole frame
inline constexpr float WINDOW_CONFIDENCE = 0.1f;         // TRACKING: search window
inline constexpr float WHOLE_FRAME_CONFIDENCE = 0.15f;   // TRACKING: whole frame
inline constexpr int SEARCH_HALF_SIZE = 360;             // w_size: half side of the search window
inline constexpr int WINDOW_MISS_LIMIT = 8;              // from this many misses: whole frame
inline constexpr double HOME_EXCLUSION_FRACTION = 0.35;  // IDLE: drop candidates this near home
inline constexpr int SEARCH_RADIUS_BASE = 160;           // radio_busqueda = base + per miss * misses
inline constexpr int SEARCH_RADIUS_PER_MISS = 20;
inline constexpr double REVERSE_STEP_LIMIT = -10.0;  // below: va_en_reversa, never accepted
inline constexpr double IDLE_LINK_DISTANCE = 250.0;  // IDLE: outside the box, near prev only
inline constexpr double START_STEP = 3.0;            // IDLE: more than this along the corridor
inline constexpr double HOME_PROGRESS = 1.0;         // z_progress at home
inline constexpr double TURN_BACK_PROGRESS = 0.3;    // turning back lands only beyond this
inline constexpr double TURN_BACK_STEP = -5.0;       // ... with a step below this
inline constexpr int MAX_MISSES = 15;                // more misses in a row: the ball is lost
inline constexpr double SMOOTHING_ALPHA = 0.4;       // weight of the newest position

// ---------------------------------------------------------------------------------------------
// Plain types
// ---------------------------------------------------------------------------------------------
enum class TrackerState : unsigned char { IDLE, TRACKING, LANDED };

// "IDLE", "TRACKING" or "LANDED".
const char* state_text(TrackerState state) noexcept;

// A detector box in whole pixels of the image given to the detector: left, top, right, bottom.
struct Box {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Box&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// A ball seen in the full frame: centre and radius in whole image pixels. The published position
// (`latest_pos`) and the preview's detection (`yolo_raw_detection`) have the same form.
struct Candidate {
    int x = 0, y = 0, radius = 0;
    bool operator==(const Candidate&) const = default;
};
using BallPosition = Candidate;

struct SmoothedPos {
    double x = 0, y = 0, radius = 0;
};

// The fields that the detection thread copies at the start of an iteration and writes back at
// its end (the pitch fields).
struct PitchFields {
    TrackerState state = TrackerState::IDLE;
    std::optional<Point> prev_detection;
    int no_detect_frames = 0;
    int vel_dx = 0, vel_dy = 0;
    std::optional<SmoothedPos> smoothed_pos;
};

// ---------------------------------------------------------------------------------------------
// One iteration, stage by stage
// ---------------------------------------------------------------------------------------------
// Where the detector looks: the region [x0, x1) x [y0, y1) of the frame (its top-left corner is
// the offset of the boxes) and the confidence threshold.
struct SearchPlan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float conf = IDLE_CONFIDENCE;
    bool operator==(const SearchPlan&) const = default;
};
SearchPlan plan_search(const PitchFields& fields, int frame_w, int frame_h) noexcept;

// One box of a region whose top-left corner is (x0, y0) in the frame -> its candidate: the box's
// centre plus the offset, and a quarter of its width plus height (whole-number division).
Candidate candidate_of(const Box& box, int x0, int y0) noexcept;

// Boxes -> candidates in full-frame pixels, detector order kept; in IDLE the ones near home go.
std::vector<Candidate> make_candidates(std::span<const Box> boxes, const SearchPlan& plan, TrackerState state,
                                       const Calibration& marks, const Corridor& corridor);

// At most one candidate, by the rules of the current state.
std::optional<Candidate> choose_candidate(const PitchFields& fields, const Calibration& marks,
                                          const Corridor& corridor, std::span<const Candidate> candidates);

// State step and smoothing. `position` is this iteration's position (before smoothing).
struct StepResult {
    PitchFields fields;
    std::optional<Candidate> position;
};
StepResult step_state(const PitchFields& fields, const Calibration& marks, const Corridor& corridor,
                      const std::optional<Candidate>& chosen, double alpha = SMOOTHING_ALPHA);

// Everything one iteration decides: the new pitch fields, the chosen candidate and the position
// to publish (the smoothed one, truncated, when the iteration has a position). The corridor is
// made once from `marks` and serves every stage.
struct IterationOutcome {
    PitchFields fields;
    SearchPlan plan;
    std::optional<Candidate> chosen;
    std::optional<BallPosition> latest_pos;
};
using DetectFn = std::function<std::vector<Box>(const SearchPlan&)>;
IterationOutcome pitch_iteration(const PitchFields& fields, const Calibration& marks, int frame_w,
                                 int frame_h, const DetectFn& detect, double alpha = SMOOTHING_ALPHA);

}  // namespace quorvex::tracker
