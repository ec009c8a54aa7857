// The ball entity: creation, following the tracker's published positions (the marks it reads,
// the ease, missed detections, the start edge), the trail pool, the spin and the reset. The
// mapping's own cases are in mapeo_test.cpp.
#include <string>

#include <gtest/gtest.h>

#include "ball_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/scene/pelota.hpp"

namespace quorvex::scene {
namespace {

using engine::Vec3;
using testing::BallScene;
using testing::expect_vec_near;
using tracker::TrackerState;
using B = PelotaSoftballTestAccess;

// With this frame time the ease factor is exactly 1: the ball lands on its target.
constexpr double UNIT_EASE_DT = 0.04;

TEST(PelotaCreation, RestsAtTheReleasePointWithItsPoolAndModel) {
    BallScene s;
    PelotaSoftball& ball = *s.ball;
    expect_vec_near(ball.position(), RELEASE_POINT);
    expect_vec_near(ball.scale(), Vec3(0.22f));
    ASSERT_TRUE(B::modelo_visual(ball));
    EXPECT_EQ(B::modelo_visual(ball)->parent(), &ball);
    expect_vec_near(B::modelo_visual(ball)->scale(), Vec3(5.0f));
    ASSERT_EQ(B::trail_pool(ball).size(), 60u);
    for (auto& seg : B::trail_pool(ball)) {
        ASSERT_TRUE(seg);
        EXPECT_FALSE(seg->enabled());
        EXPECT_EQ(seg->parent(), &ball.scene().root());
        EXPECT_TRUE(seg->model());
    }
    EXPECT_FALSE(B::modo_camara_real(ball));
    EXPECT_FALSE(ball.repeticion().en_repeticion());
    EXPECT_TRUE(ball.repeticion().camara_lenta());

    // Without the follow mode the tracker is never read.
    s.publish(640, 400);
    s.frame(UNIT_EASE_DT);
    expect_vec_near(ball.position(), RELEASE_POINT);
    EXPECT_TRUE(B::pitch_pixels(ball).empty());

    ball.activar_camara_real();
    EXPECT_TRUE(B::modo_camara_real(ball));
    EXPECT_EQ(s.lines_equal("🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada."), 1);
}

// The ball maps with the tracker's marks and flips as they stand (the cases of the mapping itself
// are in mapeo_test.cpp): the first published position, at a factor of 1, puts the ball on its
// target and gathers its sample.
TEST(LiveMapping, ReadsTheTrackersMarksAndFlips) {
    struct Case {
        const char* name;
        int home_x, home_y, pitcher_x, pitcher_y;
        bool invert_x, flip_v;
        int px, py;
        double z_progress;
        Vec3 target;
    };
    const Case cases[] = {
        // Default corridor, 60 px right at progress 0.5, negated by invert_x.
        {"invert_x", 640, 600, 640, 200, true, false, 700, 400, 0.5, {-0.425f, 0.85f, 7.01f}},
        // Horizontal corridor, 50 px above it at progress 0.5, turned over by flip_v.
        {"flip_v", 1000, 400, 200, 400, false, true, 600, 350, 0.5, {0, 0.709444f, 7.01f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BallScene s;
        s.tracker->update_calibration([&](tracker::Calibration& m) {
            m.home_x = c.home_x;
            m.home_y = c.home_y;
            m.pitcher_x = c.pitcher_x;
            m.pitcher_y = c.pitcher_y;
            m.invert_x = c.invert_x;
        });
        s.tracker->flip_v = c.flip_v;
        s.ball->activar_camara_real();

        s.publish(c.px, c.py);
        s.frame(UNIT_EASE_DT);

        ASSERT_EQ(B::pitch_pixels(*s.ball).size(), 1u);
        EXPECT_EQ(B::pitch_pixels(*s.ball)[0].x, c.px);
        EXPECT_EQ(B::pitch_pixels(*s.ball)[0].y, c.py);
        EXPECT_NEAR(B::pitch_pixels(*s.ball)[0].z_progress, c.z_progress, 1e-9);
        expect_vec_near(s.ball->position(), c.target);
    }
}

TEST(LiveMappingEdges, LongFrameOvershootsAndLaterFramesComeBack) {
    BallScene s;
    s.ball->activar_camara_real();
    s.publish(640, 200);  // target (0, 0.85, 14.02), from the release point at 0.6 m
    s.frame(0.05);        // factor 1.25
    EXPECT_NEAR(s.ball->y(), 0.6f + 0.25f * 1.25f, 1e-5);
    s.frame(0.02);  // factor 0.5, back towards the target
    EXPECT_NEAR(s.ball->y(), 0.9125f - 0.0625f * 0.5f, 1e-5);
    s.run_for(0.5);
    EXPECT_NEAR(s.ball->y(), 0.85f, 1e-4);
}

// At 5 frames a second an unbounded factor (5) would swing the ball out four times further each
// frame; the factor stops at 1.5, so the ball overshoots by half and settles.
TEST(LiveMappingEdges, SustainedLongFramesStillSettle) {
    BallScene s;
    s.ball->activar_camara_real();
    s.publish(640, 200);
    s.frame(0.2);
    EXPECT_NEAR(s.ball->y(), 0.6f + 0.25f * 1.5f, 1e-5);
    s.frame(0.2);
    EXPECT_NEAR(s.ball->y(), 0.85f - 0.125f * 0.5f, 1e-5);  // half the overshoot, on the other side
    for (int i = 0; i < 20; ++i) s.frame(0.2);
    expect_vec_near(s.ball->position(), {0.0f, 0.85f, 14.02f}, 1e-5f);
}

TEST(LiveMappingEdges, MissedDetectionAddsNoSampleAndLeavesTheBall) {
    BallScene s;
    s.ball->activar_camara_real();
    s.publish(640, 300);
    s.frame(UNIT_EASE_DT);
    const Vec3 before = s.ball->position();
    s.publish_nothing();
    s.frame(UNIT_EASE_DT);
    EXPECT_EQ(B::pitch_pixels(*s.ball).size(), 1u);
    expect_vec_near(s.ball->position(), before, 0.0f);
}

TEST(LiveMappingEdges, StartEdgeClearsTheLastPitchAndStartsFromTheReleasePoint) {
    BallScene s;
    s.ball->activar_camara_real();
    B::pitch_pixels(*s.ball).push_back({1, 2, 0.5});
    s.ball->set_position(Vec3(0.3f, 0.9f, 0.0f));
    B::_add_trail_segment(*s.ball, Vec3(0, 1, 1), Vec3(0, 1, 2), 1.0f, engine::color::white);

    s.publish(640, 200);
    s.frame(0.02);  // factor 0.5 from the release point
    EXPECT_EQ(s.lines_equal("⏹ Repetición finalizada. [R] para resetear, [P] para ver de nuevo."), 1);
    ASSERT_EQ(B::pitch_pixels(*s.ball).size(), 1u);
    EXPECT_EQ(B::pitch_pixels(*s.ball)[0].y, 200);
    expect_vec_near(s.ball->position(), {0.0f, 0.725f, 14.02f});
    // The old segment is gone; the first stretch of this pitch (0.125 m) took slot 0.
    EXPECT_TRUE(B::trail_pool(*s.ball)[0]->enabled());
    EXPECT_FALSE(B::trail_pool(*s.ball)[1]->enabled());
    EXPECT_EQ(B::trail_index(*s.ball), 1);
}

TEST(Trail, SegmentSpansItsStretch) {
    BallScene s;
    PelotaSoftball& ball = *s.ball;
    const Vec3 from(0.1f, 0.9f, 3.0f), to(0.4f, 0.5f, 2.0f);
    const Vec3 mid = (from + to) * 0.5f;
    const float dist = glm::length(to - from);
    const engine::Color c = engine::color::rgba255(255, 255, 0, 200);
    B::_add_trail_segment(ball, mid, to, dist, c);

    engine::Entity& seg = *B::trail_pool(ball)[0];
    EXPECT_TRUE(seg.enabled());
    testing::expect_color_near(seg.color(), c);
    expect_vec_near(seg.scale(), {0.04f, 0.04f, dist});
    expect_vec_near(seg.world_position(), mid);
    expect_vec_near(seg.forward(), glm::normalize(to - from));
    EXPECT_EQ(B::trail_index(ball), 1);
}

TEST(Trail, LiveTrailFollowsSmallMovesAndReusesThePool) {
    BallScene s;
    PelotaSoftball& ball = *s.ball;
    ball.activar_camara_real();
    s.publish(640, 200);
    s.frame(UNIT_EASE_DT);  // 0.25 m up from the release point: one segment
    EXPECT_EQ(B::trail_index(ball), 1);
    testing::expect_color_near(B::trail_pool(ball)[0]->color(), engine::color::rgba255(255, 255, 255, 120));

    // One pixel down the default corridor is 14.02 / 400 = 0.035 m: a segment every second frame.
    for (int py = 201; py <= 206; ++py) {
        s.publish(640, py);
        s.frame(UNIT_EASE_DT);
        EXPECT_EQ(B::trail_index(ball), 1 + (py - 200) / 2) << py;
    }
    expect_vec_near(B::prev_pos(ball), {0, 0.85f, 14.02f * (1 - 6.0f / 400)});

    // Two pixels a frame lay one segment each; the 61st goes back to slot 0.
    int py = 206;
    while (B::trail_index(ball) != 0) {
        py += 2;
        s.publish(640, py);
        s.frame(UNIT_EASE_DT);
    }
    for (auto& seg : B::trail_pool(ball)) EXPECT_TRUE(seg->enabled());
    py += 2;
    s.publish(640, py);
    s.frame(UNIT_EASE_DT);
    EXPECT_EQ(B::trail_index(ball), 1);
    const float z_mid = 14.02f * (1 - (py - 1 - 200) / 400.0f);
    EXPECT_NEAR(B::trail_pool(ball)[0]->z(), z_mid, 1e-4);
}

TEST(Spin, TurnsOnlyAwayFromTheRubber) {
    BallScene s;
    PelotaSoftball& ball = *s.ball;
    s.frame(0.1);
    EXPECT_FLOAT_EQ(B::modelo_visual(ball)->rotation().x, 0.0f);
    ball.set_z(13.9f);
    s.frame(0.1);
    EXPECT_NEAR(B::modelo_visual(ball)->rotation().x, -50.0f, 1e-3);
}

TEST(Reset, PutsTheBallBackAndResetsTheTracker) {
    BallScene s;
    PelotaSoftball& ball = *s.ball;
    ball.activar_camara_real();
    s.publish(640, 200);
    s.frame(UNIT_EASE_DT);
    s.publish(660, 300);
    s.frame(UNIT_EASE_DT);
    B::modelo_visual(ball)->set_rotation({-30, 0, 0});
    const auto samples = B::pitch_pixels(ball).size();
    s.clear_console();

    ball.reset_position();
    expect_vec_near(ball.position(), RELEASE_POINT, 0.0f);
    expect_vec_near(B::prev_pos(ball), RELEASE_POINT, 0.0f);
    expect_vec_near(B::modelo_visual(ball)->rotation(), Vec3(0.0f), 0.0f);
    EXPECT_EQ(B::trail_index(ball), 0);
    for (auto& seg : B::trail_pool(ball)) EXPECT_FALSE(seg->enabled());
    EXPECT_EQ(s.tracker->get_state(), TrackerState::IDLE);
    EXPECT_FALSE(s.tracker->get_latest_position());
    EXPECT_EQ(B::pitch_pixels(ball).size(), samples);  // R keeps the samples for the end edge

    ball.reset_position();
    EXPECT_EQ(s.lines_equal("⏹ Repetición finalizada. [R] para resetear, [P] para ver de nuevo."), 2);
    expect_vec_near(ball.position(), RELEASE_POINT, 0.0f);
}

// The tracker's own state machine, driven by scripted detections, hands the ball a pitch: the
// ball sees the start edge, follows the smoothed positions and, at the landing, ends the pitch.
// The same when the whole pitch falls between two drawn frames (a busy machine draws a few frames
// a second): the ball takes the tracker's record of it.
TEST(TrackerToBall, ScriptedPitchIsFollowedAndEnded) {
    for (const bool frame_per_iteration : {true, false}) {
        SCOPED_TRACE(frame_per_iteration ? "a frame after every iteration" : "one frame after the pitch");
        BallScene s;
        PelotaSoftball& ball = *s.ball;
        ball.activar_camara_real();
        const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(0));
        auto iterate = [&](int x, int y) {
            s.detector->push({testing::ball_box(x, y)});
            s.tracker->process_frame(frame);
            if (frame_per_iteration) s.frame(1.0 / 60);
        };
        iterate(640, 240);  // inside the windup box
        EXPECT_EQ(s.tracker->get_state(), TrackerState::IDLE);
        EXPECT_TRUE(B::pitch_pixels(ball).empty());
        for (int y = 260; y <= 620; y += 40) iterate(642, y);
        EXPECT_EQ(s.tracker->get_state(), TrackerState::LANDED);
        if (!frame_per_iteration) s.frame(1.0 / 60);
        EXPECT_TRUE(B::pitch_pixels(ball).empty());  // emptied by the pitch end
        EXPECT_TRUE(ball.repeticion().en_repeticion());
        EXPECT_EQ(ball.repeticion().ultima_grabacion().size(), 26u);
        EXPECT_EQ(s.lines_equal("⏹ Repetición finalizada. [R] para resetear, [P] para ver de nuevo."), 1);
        EXPECT_NE(s.console().find("✨ Trayectoria Simulada: "), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvex::scene
