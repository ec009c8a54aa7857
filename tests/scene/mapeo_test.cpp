// The ball's maths on plain data, without an application, a tracker or a stadium: the live target
// of a published position, the progress filter, the pitch end's decision and plate crossing with
// its signs and clamps, and the simulated flight. Expected values are worked out by hand from the
// default marks: home (640, 600), pitcher (640, 200), box 150 x 180 (0.004 m per pixel across,
// 0.7/180 upwards), pitcher's line 60 (0.61/60 m per pixel), corridor 400 px long.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvex/scene/mapeo.hpp"

namespace quorvex::scene::mapeo {
namespace {

using engine::Vec3;
using tracker::Calibration;

void expect_vec_near(Vec3 actual, Vec3 expected, float eps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// --- live mapping ---------------------------------------------------------------------------------

struct MappingCase {
    const char* name;
    int home_x, home_y, pitcher_x, pitcher_y;
    bool invert_x, flip_v;
    int px, py;
    double z_progress;  // unclamped
    Vec3 target;
};

// The horizontal corridor (pitcher (200, 400), home (1000, 400)) separates height from progress:
// at progress 0.5 a pixel is (0.61/60 + 0.7/180) / 2 m upwards, damped by 0.4.
const MappingCase MAPPING_CASES[] = {
    {"pitcher_centre", 640, 600, 640, 200, false, false, 640, 200, 0.0, {0, 0.85f, 14.02f}},
    {"box_centre", 640, 600, 640, 200, false, false, 640, 600, 1.0, {0, 0.85f, 0}},
    // Depth and scales at 1.3: 80 px below the corridor point (y 720), damped by 0.4.
    {"progress_1_5_clamped_to_1_3", 640, 600, 640, 200, false, false, 640, 800, 1.5, {0, 0.785822f, -4.206f}},
    {"progress_minus_0_5_clamped", 640, 600, 640, 200, false, false, 640, 0, -0.5, {0, 1.35f, 16.824f}},
    // 60 px right at progress 0.5: 60 x (0.61/60 + 0.004) / 2.
    {"right_of_corridor", 640, 600, 640, 200, false, false, 700, 400, 0.5, {0.425f, 0.85f, 7.01f}},
    {"invert_x", 640, 600, 640, 200, true, false, 700, 400, 0.5, {-0.425f, 0.85f, 7.01f}},
    {"home_above_pitcher", 640, 200, 640, 600, false, false, 700, 400, 0.5, {-0.425f, 0.85f, 7.01f}},
    {"both_negations", 640, 200, 640, 600, true, false, 700, 400, 0.5, {0.425f, 0.85f, 7.01f}},
    {"above_corridor", 1000, 400, 200, 400, false, false, 600, 350, 0.5, {0, 0.990556f, 7.01f}},
    {"above_corridor_flip_v", 1000, 400, 200, 400, false, true, 600, 350, 0.5, {0, 0.709444f, 7.01f}},
    {"far_above_capped", 1000, 400, 200, 400, false, false, 600, 0, 0.5, {0, 1.35f, 7.01f}},
    {"far_below_capped", 1000, 400, 200, 400, false, false, 600, 720, 0.5, {0, 0.35f, 7.01f}},
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class LiveTarget : public ::testing::TestWithParam<MappingCase> {};

TEST_P(LiveTarget, PublishedPositionMapsToItsTarget) {
    const MappingCase& c = GetParam();
    Calibration marks;
    marks.home_x = c.home_x;
    marks.home_y = c.home_y;
    marks.pitcher_x = c.pitcher_x;
    marks.pitcher_y = c.pitcher_y;
    marks.invert_x = c.invert_x;

    const ObjetivoEnVivo got = objetivo_en_vivo(marks, c.flip_v, c.px, c.py);
    EXPECT_NEAR(got.z_progress, c.z_progress, 1e-9);
    expect_vec_near(got.target, c.target, 1e-4f);

    // The sample of the same position keeps the same progress.
    const PitchSample s = muestra(tracker::corridor_of(marks), {c.px, c.py, 8});
    EXPECT_EQ(s.x, c.px);
    EXPECT_EQ(s.y, c.py);
    EXPECT_NEAR(s.z_progress, c.z_progress, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Targets, LiveTarget, ::testing::ValuesIn(MAPPING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Home on the pitcher's mark and marks of no size: each divisor is 1, so the progress is 0 and a
// pixel is 0.61 m (10 px right: 6.1 m; 10 px up, damped: 2.44 m, capped at 0.5).
TEST(LiveTargetEdges, ZeroSizedMarksDivideByOne) {
    Calibration marks;
    marks.home_x = 640;
    marks.home_y = 200;
    marks.sz_width = 0;
    marks.sz_height = 0;
    marks.pitcher_width = 0;
    const ObjetivoEnVivo got = objetivo_en_vivo(marks, false, 650, 190);
    EXPECT_EQ(got.z_progress, 0.0);
    expect_vec_near(got.target, {6.1f, 1.35f, 14.02f}, 1e-5f);
}

// --- progress filter ------------------------------------------------------------------------------

TEST(CleanPixels, KeepsOnlySamplesThatReachFurther) {
    struct Case {
        const char* name;
        std::vector<double> progress;
        std::vector<int> kept;  // indices into the samples
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"first_always_kept", {-5.0}, {0}},
        {"rising", {0.1, 0.4, 0.9, 1.2}, {0, 1, 2, 3}},
        {"repeats_dropped", {0.5, 0.5, 0.5, 0.5}, {0}},
        {"falling_back_dropped", {0.5, 0.5, 0.4, 0.6, 0.6, 0.55, 0.7}, {0, 3, 6}},
        {"all_falling", {0.9, 0.8, 0.7, 0.6}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PitchSample> samples;
        for (size_t i = 0; i < c.progress.size(); ++i)
            samples.push_back({static_cast<int>(i), 100 + static_cast<int>(i), c.progress[i]});
        std::vector<int> kept;
        for (const PitchSample& s : clean_pixels(samples)) kept.push_back(s.x);
        EXPECT_EQ(kept, c.kept);
    }
}

// --- pitch end --------------------------------------------------------------------------------------

// Four samples rising along the default corridor to a crossing at (650, 580): 0.04 m to the right
// and 0.85 + 20 x 0.7/180 m high.
const std::vector<PitchSample> STRIKE_PITCH = {
    {640, 400, 0.5}, {640, 450, 0.6}, {630, 570, 0.95}, {670, 590, 1.05}};

TEST(PitchEndDecision, ShortOrStillPitchesAreDiscarded) {
    struct Case {
        const char* name;
        std::vector<PitchSample> samples;
        Desenlace desenlace;
    };
    const Case cases[] = {
        {"no_samples", {}, Desenlace::pocos_datos},
        {"three_samples", {STRIKE_PITCH.begin(), STRIKE_PITCH.begin() + 3}, Desenlace::pocos_datos},
        {"four_samples", STRIKE_PITCH, Desenlace::cruce},
        {"one_position_four_times",
         {{640, 500, 0.75}, {640, 500, 0.75}, {640, 500, 0.75}, {640, 500, 0.75}},
         Desenlace::sin_avance},
        {"only_falling_back",
         {{640, 500, 0.9}, {640, 480, 0.8}, {640, 460, 0.7}, {640, 440, 0.6}},
         Desenlace::sin_avance},
        {"two_kept_are_enough",
         {{640, 500, 0.75}, {640, 500, 0.75}, {640, 500, 0.75}, {640, 560, 0.9}},
         Desenlace::cruce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cruce_de_placa(c.samples, Calibration{}, false).desenlace, c.desenlace);
    }
}

// The marks that a crossing case changes (the rest are the defaults).
struct Marks {
    int pitcher_y = 200;
    bool invert_x = false, flip_v = false;
    int sz_width = 150, sz_height = 180;
};

struct CrossingCase {
    const char* name;
    const std::vector<PitchSample>& samples;
    Marks marks;
    double cruce_x, cruce_y;  // pixels
    float final_x, final_y;   // metres
};

// 0.80 and 0.90 kept last (0.85 falls back and is dropped): t = 2, beyond the last sample.
const std::vector<PitchSample> T_2_PITCH = {
    {600, 400, 0.3}, {620, 470, 0.5}, {640, 520, 0.8}, {650, 550, 0.9}, {655, 560, 0.85}};
// t = 0: the crossing is the last sample, 560 px right of the box's centre (2.24 m).
const std::vector<PitchSample> FAR_RIGHT = {
    {640, 400, 0.5}, {700, 450, 0.6}, {1000, 560, 0.9}, {1200, 600, 1.0}};
const std::vector<PitchSample> FAR_ABOVE = {{640, 400, 0.5}, {640, 300, 0.6}, {640, 100, 0.9}, {640, 0, 1.0}};
const std::vector<PitchSample> FAR_BELOW = {
    {640, 400, 0.5}, {640, 500, 0.6}, {640, 900, 0.9}, {640, 1000, 1.0}};
// t = 1: one pixel right of and above the box's centre.
const std::vector<PitchSample> ONE_PIXEL_OFF = {
    {640, 300, 0.25}, {640, 400, 0.5}, {640, 500, 0.75}, {641, 599, 1.0}};
// t = 1: 120 px above the box's centre.
const std::vector<PitchSample> HIGH = {{640, 300, 0.25}, {640, 400, 0.5}, {640, 450, 0.75}, {640, 480, 1.0}};

const CrossingCase CROSSING_CASES[] = {
    {"t_2_beyond_the_last_sample", T_2_PITCH, {}, 660, 580, 0.08f, 0.927778f},
    // 0.95 and 1.05: t = 0.5, their midpoint.
    {"t_half_midpoint", STRIKE_PITCH, {}, 650, 580, 0.04f, 0.927778f},
    {"invert_x", STRIKE_PITCH, {.invert_x = true}, 650, 580, -0.04f, 0.927778f},
    {"home_above_pitcher", STRIKE_PITCH, {.pitcher_y = 900}, 650, 580, -0.04f, 0.927778f},
    {"both_negations", STRIKE_PITCH, {.pitcher_y = 900, .invert_x = true}, 650, 580, 0.04f, 0.927778f},
    {"flip_v", STRIKE_PITCH, {.flip_v = true}, 650, 580, 0.04f, 0.772222f},
    {"far_right_clamped", FAR_RIGHT, {}, 1200, 600, 0.8f, 0.85f},
    {"far_above_clamped", FAR_ABOVE, {}, 640, 0, 0.0f, 1.6f},
    {"far_below_clamped", FAR_BELOW, {}, 640, 1000, 0.0f, 0.05f},
    // A box of no size counts as 1 px: a pixel right is 0.6 m, a pixel up 0.7 m.
    {"box_of_no_size", ONE_PIXEL_OFF, {.sz_width = 0, .sz_height = 0}, 641, 599, 0.6f, 1.55f},
    // The live mapping's 0.4 gain and 0.5 m cap do not apply at the plate: 120 px up is 0.4667 m.
    {"no_live_gain_or_cap", HIGH, {}, 640, 480, 0.0f, 1.316667f},
};

void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class PlateCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(PlateCrossing, LineThroughTheLastTwoKeptSamplesAtTheHomeEnd) {
    const CrossingCase& c = GetParam();
    Calibration marks;
    marks.pitcher_y = c.marks.pitcher_y;
    marks.invert_x = c.marks.invert_x;
    marks.sz_width = c.marks.sz_width;
    marks.sz_height = c.marks.sz_height;

    const CrucePlaca got = cruce_de_placa(c.samples, marks, c.marks.flip_v);
    ASSERT_EQ(got.desenlace, Desenlace::cruce);
    EXPECT_NEAR(got.cruce_x, c.cruce_x, 1e-9);
    EXPECT_NEAR(got.cruce_y, c.cruce_y, 1e-9);
    EXPECT_NEAR(got.final_x, c.final_x, 1e-5);
    EXPECT_NEAR(got.final_y, c.final_y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlateCrossing, ::testing::ValuesIn(CROSSING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- simulated flight ---------------------------------------------------------------------------------

struct FlightCase {
    const char* name;
    float final_y;
    const char* tipo;
    float bend;  // how far the control point moves the arc's y
};

const FlightCase FLIGHT_CASES[] = {
    {"drop", 0.39f, "DROP", -0.1f},    {"drop_bound_is_straight", 0.4f, "RECTA", 0.0f},
    {"straight", 0.6f, "RECTA", 0.0f}, {"riser_bound_is_straight", 0.8f, "RECTA", 0.0f},
    {"riser", 0.81f, "RISER", 0.05f},
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class Flight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(Flight, TwentySixPointsFromTheReleasePointToTheCrossing) {
    const FlightCase& c = GetParam();
    // The ends' depths are fixed whatever is given.
    const CurvaBezier curva = generar_curva_bezier({0.0f, 0.6f, 9.0f}, {-0.25f, c.final_y, 3.0f});
    EXPECT_EQ(curva.tipo, c.tipo);
    const std::vector<Vec3>& pts = curva.puntos;
    ASSERT_EQ(pts.size(), 26u);
    expect_vec_near(pts.front(), {0.0f, 0.6f, 14.02f}, 1e-6f);
    expect_vec_near(pts.back(), {-0.25f, c.final_y, 0.0f}, 1e-6f);
    for (int i = 0; i < 26; ++i) {
        const float t = i / 25.0f;
        EXPECT_NEAR(pts[i].x, -0.25f * t, 1e-5) << i;
        EXPECT_NEAR(pts[i].z, 14.02f * (1 - t), 1e-4) << i;
        const float straight = 0.6f + (c.final_y - 0.6f) * t;
        EXPECT_NEAR(pts[i].y, straight + 2 * (1 - t) * t * c.bend, 1e-5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Flight, ::testing::ValuesIn(FLIGHT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex::scene::mapeo
