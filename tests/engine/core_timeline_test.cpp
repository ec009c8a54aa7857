// Easing curves, tween stepping, replacement, loops and delayed calls, driven step by step.
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quorvex::engine;

TEST(Easing, CurveValues) {
    struct Case {
        Easing curve;
        float t, expected;
    };
    const Case cases[] = {
        {Easing::Linear, 0.25f, 0.25f},
        {Easing::InOutSine, 0.0f, 0.0f},
        {Easing::InOutSine, 0.5f, 0.5f},
        {Easing::InOutSine, 1.0f, 1.0f},
        {Easing::InOutSine, 0.25f, static_cast<float>(-(std::cos(M_PI * 0.25) - 1) / 2)},
        {Easing::OutExpo, 0.0f, 0.0f},
        {Easing::OutExpo, 1.0f, 1.0f - 1.0f / 1024.0f},  // stops short of the target
        {Easing::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
        {Easing::InExpo, 1.0f, 1.0f},
        {Easing::InExpo, 0.0f, 1.0f / 1024.0f},
        {Easing::InExpo, 0.5f, 1.0f / 32.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ease(c.curve, c.t), c.expected, 1e-6f) << static_cast<int>(c.curve) << " t=" << c.t;
}

class TimelineTest : public testing::Test {
protected:
    Scene scene;
    Timelines& tl = scene.timelines();
    Entity& e = spawn<Entity>();
};

TEST_F(TimelineTest, StepsSixtyTimesPerSecondWithTheLastOneStepAfterTheDuration) {
    // 0.5 s: 30 steps of 1/60 s; step k at (k + 1)/60 s sets k/30 of the way; the last (k = 30)
    // comes at 31/60 s.
    e.animate_x(30.0f, 0.5f, Easing::Linear);
    std::vector<float> seen;
    for (int frame = 0; frame < 32; ++frame) {
        tl.step(1.0 / 60.0);
        seen.push_back(e.x());
    }
    EXPECT_FLOAT_EQ(seen[0], 0.0f);  // step 0 at 1/60 s: start value
    EXPECT_FLOAT_EQ(seen[1], 1.0f);  // step 1 at 2/60 s
    EXPECT_FLOAT_EQ(seen[29], 29.0f);
    EXPECT_FLOAT_EQ(seen[30], 30.0f);  // 31/60 s: the target, one step after the duration
    EXPECT_EQ(tl.tween_count(), 0u);
}

TEST_F(TimelineTest, LongFrameJumpsToTheDueStepAndEaseOutStopsShort) {
    e.set_color(Color(0, 1, 0, 1));
    e.animate_color(Color(0, 1, 0, 0), 1.5f, Easing::OutExpo);
    tl.step(0.75 + 1e-6);  // step 45 of 90 is due
    EXPECT_NEAR(e.color().a, 1.0f - ease(Easing::OutExpo, 44.0f / 90.0f), 1e-5f);
    tl.step(10.0);
    EXPECT_NEAR(e.color().a, 1.0f / 1024.0f, 1e-6f);
    EXPECT_EQ(tl.tween_count(), 0u);
}

TEST_F(TimelineTest, NewTweenOnTheSameAttributeReplacesTheRunningOneWhereItStands) {
    e.animate_x(10.0f, 1.0f, Easing::Linear);
    const TweenId y = e.animate_y(5.0f, 1.0f, Easing::Linear);
    for (int i = 0; i < 31; ++i) tl.step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(e.x(), 5.0f);
    const TweenId second = e.animate_x(-1.0f, 0.5f, Easing::Linear);
    EXPECT_EQ(tl.tween_count(), 2u);  // x replaced, y untouched
    EXPECT_TRUE(tl.tween_running(y));
    tl.step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(e.x(), 5.0f);  // the new tween starts where the old one stood
    for (int i = 0; i < 40; ++i) tl.step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(e.x(), -1.0f);
    EXPECT_FALSE(tl.tween_running(second));
}

TEST_F(TimelineTest, LoopRestartsFromTheFirstStartValue) {
    e.set_color(Color(0, 1, 0, 1));
    e.animate_color(color::white, 0.4f, Easing::InExpo, true);
    // One loop: 24 steps + 1, 25 frames of 1/60 s; after it the first step sets the start again.
    for (int i = 0; i < 25; ++i) tl.step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(e.color().r, 1.0f);
    tl.step(1.0 / 60.0);
    EXPECT_NEAR(e.color().r, ease(Easing::InExpo, 0.0f), 1e-6f);  // back near green
    EXPECT_EQ(tl.tween_count(), 1u);
}

TEST_F(TimelineTest, TweenRunsWhileHiddenAndEndsWithItsEntity) {
    e.set_enabled(false);
    e.set_visible(false);
    e.animate_z(1.0f, 0.1f, Easing::Linear);
    for (int i = 0; i < 10; ++i) tl.step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(e.z(), 1.0f);
    Entity& child = spawn<Entity>(&e);
    child.animate_x(3.0f, 1.0f);
    e.animate_x(3.0f, 1.0f);
    EXPECT_EQ(tl.tween_count(), 2u);
    e.destroy();
    EXPECT_EQ(tl.tween_count(), 0u);
    tl.step(2.0);  // nothing touches the destroyed entities
}

TEST_F(TimelineTest, DelayedCallsRunOnSummedFrameTimeInDueOrder) {
    std::vector<std::string> ran;
    tl.invoke([&] { ran.push_back("late"); }, 0.5);
    tl.invoke([&] { ran.push_back("early"); }, 0.4);
    const CallId cancelled = tl.invoke([&] { ran.push_back("cancelled"); }, 0.1);
    tl.cancel_call(cancelled);
    tl.step(0.2);
    tl.step(0.19);
    EXPECT_TRUE(ran.empty());
    tl.step(0.2);  // 0.59 s: both are due, in the order of their due times
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));
}

TEST_F(TimelineTest, CallsMadeWhileSteppingWaitForTheNextStep) {
    int inner = 0;
    tl.invoke([&] { tl.invoke([&] { ++inner; }, 0.0); }, 0.0);
    tl.step(0.0);
    EXPECT_EQ(inner, 0);
    tl.step(0.0);
    EXPECT_EQ(inner, 1);
}

// The frame loop's order, stepped without a window.
TEST(FrameLoop, UpdateHookThenTimelinesThenEntitiesInCreationOrder) {
    Application app({.headless = true});
    std::vector<std::string> order;
    struct Probe : Entity {
        std::vector<std::string>* out;
        std::string name;
        Probe(std::vector<std::string>* o, std::string n) : out(o), name(std::move(n)) {}
        void update() override { out->push_back(name); }
    };
    spawn<Probe>(&order, "first");
    auto& second = spawn<Probe>(&order, "second");
    app.set_update_hook([&] { order.push_back("hook"); });
    invoke([&] { order.push_back("delayed"); }, 0.0);
    app.step(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "delayed", "first", "second"}));
    order.clear();
    second.set_enabled(false);
    app.step(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "first"}));
}
