// The ball's pitch end: discarding short pitches (with and without its line), the crossing
// proposed, judged and flown with the tracker's marks, the flight's type line, and the hand-off to
// the interface, the strike-zone grid and the camera rig (its order and its failure path). The
// maths of the filter, the crossing and the flight are tested on their own in mapeo_test.cpp.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ball_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/pelota.hpp"

namespace quorvex::scene {
namespace {

using engine::Vec3;
using testing::BallScene;
using testing::expect_vec_near;
using tracker::TrackerState;
using B = PelotaSoftballTestAccess;

constexpr const char* DISCARDED = "⚠️ Pitcheo descartado: muy pocos datos de YOLO.";

// Four samples rising along the default corridor to a crossing at (650, 580): 0.04 m to the right
// and 0.9278 m high, a strike in cell 4 (column 1, row 1).
const std::vector<PitchSample> STRIKE_PITCH = {
    {640, 400, 0.5}, {640, 450, 0.6}, {630, 570, 0.95}, {670, 590, 1.05}};

bool grid_idle(const BallScene& s) {
    for (auto& cell : s.obj_cuadros())
        if (cell->color().a != 0.0f) return false;
    return s.obj_fondo_zona()->color().a == 0.0f;
}

TEST(PitchEnd, ThreeSamplesAreDiscardedFourGiveAFlight) {
    BallScene s(true);
    s.ball->set_ui_manager(&s.ui);
    s.ball->set_position({0.1f, 0.8f, 3.0f});
    s.end_pitch({STRIKE_PITCH.begin(), STRIKE_PITCH.begin() + 3});
    EXPECT_EQ(s.lines_equal(DISCARDED), 1);
    EXPECT_TRUE(B::pitch_pixels(*s.ball).empty());
    EXPECT_FALSE(s.ball->repeticion().en_repeticion());
    EXPECT_TRUE(s.ball->repeticion().ultima_grabacion().empty());
    EXPECT_TRUE(s.ui.proposals.empty());
    expect_vec_near(s.ball->position(), {0.1f, 0.8f, 3.0f}, 0.0f);
    s.run_for(0.3);
    EXPECT_TRUE(grid_idle(s));

    s.end_pitch(STRIKE_PITCH);
    EXPECT_EQ(s.lines_equal(DISCARDED), 1);
    EXPECT_TRUE(B::pitch_pixels(*s.ball).empty());
    EXPECT_TRUE(s.ball->repeticion().en_repeticion());
    EXPECT_FALSE(s.ball->repeticion().camara_lenta());
    EXPECT_EQ(s.ball->repeticion().ultima_grabacion().size(), 26u);
    ASSERT_EQ(s.ui.proposals.size(), 1u);
}

TEST(PitchEnd, RepeatedPositionsKeepOneSampleAndEndSilently) {
    BallScene s(true);
    s.ball->set_ui_manager(&s.ui);
    s.end_pitch({{640, 500, 0.75}, {640, 500, 0.75}, {640, 500, 0.75}, {640, 500, 0.75}});
    EXPECT_EQ(s.console(), "");
    EXPECT_FALSE(s.ball->repeticion().en_repeticion());
    EXPECT_TRUE(s.ball->repeticion().ultima_grabacion().empty());
    EXPECT_TRUE(s.ui.proposals.empty());
    EXPECT_TRUE(B::pitch_pixels(*s.ball).empty());
}

// What the ball does with a crossing (the crossing's own cases are in mapeo_test.cpp): it reads
// the tracker's marks and flips as they stand at the end edge, proposes the crossing with the
// grid's judgement, lights the grid the same way and flies to it.
struct CrossingCase {
    const char* name;
    const std::vector<PitchSample>& samples;
    bool invert_x = false, flip_v = false;
    float final_x, final_y;
    bool is_strike;
};

// The last sample, 560 px right: clamped to 0.8 m and a ball.
const std::vector<PitchSample> FAR_RIGHT = {
    {640, 400, 0.5}, {700, 450, 0.6}, {1000, 560, 0.9}, {1200, 600, 1.0}};

const CrossingCase CROSSING_CASES[] = {
    // The midpoint of the last two, (650, 580): 10 px right and 20 px up of the box's centre.
    {"strike", STRIKE_PITCH, false, false, 0.04f, 0.927778f, true},
    {"invert_x_and_flip_v_of_the_tracker", STRIKE_PITCH, true, true, -0.04f, 0.772222f, true},
    {"far_right_is_a_ball", FAR_RIGHT, false, false, 0.8f, 0.85f, false},
};

void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class Crossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(Crossing, ProposedJudgedAndFlown) {
    const CrossingCase& c = GetParam();
    BallScene s(true);
    s.tracker->update_calibration([&](tracker::Calibration& m) { m.invert_x = c.invert_x; });
    s.tracker->flip_v = c.flip_v;
    s.ball->set_ui_manager(&s.ui);
    s.end_pitch(c.samples);

    ASSERT_EQ(s.ui.proposals.size(), 1u);
    const auto& p = s.ui.proposals[0];
    EXPECT_NEAR(p.final_x, c.final_x, 1e-5);
    EXPECT_NEAR(p.final_y, c.final_y, 1e-5);
    EXPECT_EQ(p.is_strike, c.is_strike);
    EXPECT_EQ(p.is_strike, entorno::es_strike(p.final_x, p.final_y));
    ASSERT_EQ(s.ball->repeticion().ultima_grabacion().size(), 26u);
    expect_vec_near(s.ball->repeticion().ultima_grabacion().back(), {c.final_x, c.final_y, 0.0f}, 1e-5f);

    // The grid shows the same judgement: a strike lights its cell at once, a ball lights none
    // and flashes the zone red a tenth of a second later.
    int lit = -1;
    for (size_t i = 0; i < s.obj_cuadros().size(); ++i)
        if (s.obj_cuadros()[i]->color().a > 0.5f) lit = static_cast<int>(i);
    if (c.is_strike) {
        EXPECT_EQ(lit, entorno::celda_de(p.final_x, p.final_y));
    } else {
        EXPECT_EQ(lit, -1);
        s.run_for(0.15);
        const engine::Color fondo = s.obj_fondo_zona()->color();
        EXPECT_GT(fondo.r, 0.5f);
        EXPECT_EQ(fondo.g, 0.0f);
        EXPECT_GT(fondo.a, 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Crossing, ::testing::ValuesIn(CROSSING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The ball prints the flight's type and its end with two decimals (the flight's points are in
// mapeo_test.cpp) and gives the flight's 26 points.
TEST(Flight, TypeLineIsPrinted) {
    struct Case {
        float final_y;
        const char* line;
    };
    const Case cases[] = {
        {0.39f, "✨ Trayectoria Simulada: DROP (Coordenada Final X:-0.25, Y:0.39)"},
        {0.4f, "✨ Trayectoria Simulada: RECTA (Coordenada Final X:-0.25, Y:0.40)"},
        {0.6f, "✨ Trayectoria Simulada: RECTA (Coordenada Final X:-0.25, Y:0.60)"},
        {0.8f, "✨ Trayectoria Simulada: RECTA (Coordenada Final X:-0.25, Y:0.80)"},
        {0.81f, "✨ Trayectoria Simulada: RISER (Coordenada Final X:-0.25, Y:0.81)"},
    };
    BallScene s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.clear_console();
        const auto pts = s.ball->generar_curva_bezier({0.0f, 0.6f, 9.0f}, {-0.25f, c.final_y, 3.0f});
        EXPECT_EQ(s.console(), std::string(c.line) + "\n");
        ASSERT_EQ(pts.size(), 26u);
        expect_vec_near(pts.front(), RELEASE_POINT, 1e-6f);
        expect_vec_near(pts.back(), {-0.25f, c.final_y, 0.0f}, 1e-6f);
    }
}

// The strike pitch's cell is lit at once, and the camera has reached the close-up of the plate
// (its fixed-view course) by 1.5 s.
void expect_judged_and_closed_up(BallScene& s, camaras::StadiumCamera& rig) {
    testing::expect_color_near(s.obj_cuadros()[4]->color(), {0, 1, 0, 1});
    s.run_for(1.5);
    expect_vec_near(rig.position(), {0.0f, 0.85f, -1.8f}, 1e-3f);
}

// The hand-off runs after the replay has started (the ball is back on the release point and the
// grid at rest), proposes first, then judges, then moves the camera to the plate.
TEST(HandOff, ProposalComesFirstThenJudgementAndCloseUp) {
    BallScene s(true);
    camaras::StadiumCamera& rig = *s.rig;
    camaras::set_camera("Umpire", rig);
    s.ball->set_ui_manager(&s.ui);
    bool checked = false;
    s.ui.on_propose = [&] {
        EXPECT_TRUE(s.ball->repeticion().en_repeticion());
        expect_vec_near(s.ball->position(), RELEASE_POINT, 0.0f);
        EXPECT_TRUE(grid_idle(s));
        checked = true;
    };
    s.end_pitch(STRIKE_PITCH);
    EXPECT_TRUE(checked);
    expect_judged_and_closed_up(s, rig);
}

TEST(HandOff, WithoutInterfaceTheGridAndCameraStillAct) {
    BallScene s(true);
    camaras::StadiumCamera& rig = *s.rig;
    camaras::set_camera("Cenital", rig);
    s.end_pitch(STRIKE_PITCH);
    expect_judged_and_closed_up(s, rig);
}

TEST(HandOff, FailingProposalSkipsJudgementAndCloseUpButTheReplayPlays) {
    BallScene s(true);
    camaras::StadiumCamera& rig = *s.rig;
    camaras::set_camera("Umpire", rig);
    const Vec3 pose = rig.position();
    s.ball->set_ui_manager(&s.ui);
    s.ui.throw_text = "sin panel de conteo";
    s.end_pitch(STRIKE_PITCH);

    EXPECT_EQ(s.lines_equal("No se pudo notificar a la UI del pitcheo: sin panel de conteo"), 1)
        << s.console();
    EXPECT_TRUE(s.ball->repeticion().en_repeticion());
    s.run_for(1.5);
    EXPECT_TRUE(grid_idle(s));
    expect_vec_near(rig.position(), pose, 1e-5f);
    EXPECT_FALSE(s.ball->repeticion().en_repeticion());
    expect_vec_near(s.ball->position(), {0.04f, 0.927778f, 0.0f}, 1e-5f);
}

TEST(HandOff, ResetWhileTrackingEndsThePitchWithTheSamplesSoFar) {
    BallScene s(true);
    s.ball->set_ui_manager(&s.ui);
    s.ball->activar_camara_real();
    for (int y = 300; y <= 500; y += 50) {
        s.publish(650, y);
        s.frame();
    }
    EXPECT_EQ(B::pitch_pixels(*s.ball).size(), 5u);
    s.ball->reset_position();
    EXPECT_EQ(s.tracker->get_state(), TrackerState::IDLE);
    s.frame();
    ASSERT_EQ(s.ui.proposals.size(), 1u);
    // Straight down the corridor 10 px to the right: the crossing is 0.04 m right, 0.85 m high.
    EXPECT_NEAR(s.ui.proposals[0].final_x, 0.04f, 1e-5);
    EXPECT_NEAR(s.ui.proposals[0].final_y, 0.85f, 1e-5);
    EXPECT_TRUE(s.ball->repeticion().en_repeticion());
    EXPECT_TRUE(B::pitch_pixels(*s.ball).empty());
}

}  // namespace
}  // namespace quorvex::scene
