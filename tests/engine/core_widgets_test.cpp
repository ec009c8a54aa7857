// Hover picking, buttons, draggables and sliders, driven by injected input without a window.
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/widgets.hpp"

#include <gtest/gtest.h>

using namespace quorvex::engine;

class WidgetTest : public testing::Test {
protected:
    Application app{{.headless = true, .width = 1600, .height = 900}};
    void frame() { app.step(1.0 / 60.0); }
    void click_at(Vec2 p) {
        app.inject_pointer(p);
        app.inject_key("left mouse", KeyAction::Press);
        frame();
    }
};

TEST_F(WidgetTest, OnlyTheNearestColliderIsHovered) {
    Entity& panel = spawn<Entity>(&app.ui());
    panel.set_scale(Vec3(0.5f, 0.5f, 1));
    panel.set_collider(BoxCollider{Vec3(0.0f), Vec3(1, 1, 0.1f)});
    Button& button = spawn<Button>("ok", &panel);
    button.set_z(-1);  // in front of the panel
    button.set_scale(Vec3(0.2f, 0.2f, 1));
    int clicks = 0;
    button.on_click = [&] { ++clicks; };

    app.inject_pointer({0.0f, 0.0f});
    frame();
    EXPECT_TRUE(button.hovered());
    EXPECT_FALSE(panel.hovered());
    EXPECT_TRUE(app.scene().pointer_over_overlay());

    app.inject_pointer({0.2f, 0.2f});  // on the panel, beside the button
    frame();
    EXPECT_TRUE(panel.hovered());
    EXPECT_FALSE(button.hovered());

    app.inject_pointer({0.6f, 0.4f});  // over nothing
    frame();
    EXPECT_EQ(app.scene().hovered(), nullptr);
    EXPECT_FALSE(app.scene().pointer_over_overlay());

    click_at({0.0f, 0.0f});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button.pressed());
    EXPECT_EQ(button.draw_color(), button.pressed_color());
    app.inject_key("left mouse", KeyAction::Release);
    frame();
    EXPECT_EQ(button.draw_color(), button.highlight_color());
    button.set_enabled(false);
    click_at({0.0f, 0.0f});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(panel.hovered());  // a disabled button lets the press through
}

TEST_F(WidgetTest, ButtonColoursAndTextScale) {
    Button& b = spawn<Button>("Añadir Pitcheo");
    b.set_color(Color(0, 0.5f, 1, 1));
    EXPECT_GT(b.highlight_color().r, b.color().r);
    EXPECT_LT(b.pressed_color().b, b.color().b);
    b.set_scale(Vec3(0.3f, 0.08f, 1));
    // The label keeps text scale 1 in the button's parent's units.
    const Vec3 label_world = b.scale() * b.label().scale();
    EXPECT_NEAR(label_world.x, 1.0f, 1e-6f);
    EXPECT_NEAR(label_world.y, 1.0f, 1e-6f);
    EXPECT_EQ(b.text(), "Añadir Pitcheo");
}

TEST_F(WidgetTest, ClickThatRebuildsDestroysTheButtonSafely) {
    Entity* root = &spawn<Entity>(&app.ui());
    int rebuilds = 0;
    std::function<void()> build = [&] {
        root->destroy();
        root = &spawn<Entity>(&app.ui());
        Button& b = spawn<Button>("again", root);
        b.on_click = [&] {
            ++rebuilds;
            build();
        };
    };
    build();
    click_at({0.0f, 0.0f});
    EXPECT_EQ(rebuilds, 1);  // the new button under the pointer does not take the same press
    click_at({0.0f, 0.0f});
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(WidgetTest, DraggableKeepsTheGrabbedPointUnderThePointerAndDropsOnRelease) {
    Entity& holder = spawn<Entity>(&app.ui());
    holder.set_scale(2.0f);  // a scaled parent: the place is in its units
    struct Panel : Draggable {
        int drops = 0;
        using Draggable::Draggable;
        void drop() override { ++drops; }
    };
    Panel& p = spawn<Panel>("", &holder);
    p.set_position({0.1f, 0.1f, 0});
    click_at({0.25f, 0.22f});  // grabbed 0.05 right and 0.02 above the centre (world units)
    EXPECT_TRUE(p.dragging());
    app.inject_pointer({1.25f, -0.78f});  // far outside the window: no bounds
    frame();
    EXPECT_NEAR(p.x(), 0.6f, 1e-5f);
    EXPECT_NEAR(p.y(), -0.4f, 1e-5f);
    app.inject_key("left mouse", KeyAction::Release);
    frame();
    EXPECT_FALSE(p.dragging());
    EXPECT_EQ(p.drops, 1);
    click_at({1.2f, -0.8f});  // a press and release without a move still drops
    app.inject_key("left mouse", KeyAction::Release);
    frame();
    EXPECT_EQ(p.drops, 2);
}

TEST_F(WidgetTest, SliderCallsBackEveryMovedFrameAndOnceOnRelease) {
    Slider& s = spawn<Slider>(0.0f, 24.0f, 12.0f, 0.1f);
    s.set_position({-0.125f, -0.04f, 0});
    s.set_scale(0.5f);  // the knob runs from x -0.125 to 0.125
    int calls = 0;
    s.on_value_changed = [&] { ++calls; };
    EXPECT_FLOAT_EQ(s.value(), 12.0f);
    EXPECT_EQ(s.value_text().text(), "12.0");
    click_at({0.0f, -0.04f});  // on the knob at 12 h
    EXPECT_TRUE(s.dragging());
    EXPECT_EQ(calls, 0);
    app.inject_pointer({0.0625f, -0.04f});
    frame();
    EXPECT_NEAR(s.value(), 18.0f, 1e-4f);
    EXPECT_EQ(calls, 1);
    frame();  // no move: no call
    EXPECT_EQ(calls, 1);
    app.inject_pointer({0.5f, 0.3f});  // past the end: clamped to 24
    frame();
    EXPECT_FLOAT_EQ(s.value(), 24.0f);
    EXPECT_EQ(calls, 2);
    app.inject_key("left mouse", KeyAction::Release);
    frame();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(s.value_text().text(), "24.0");
    // A press on the bar moves the knob there and starts a drag.
    click_at({-0.0625f, -0.04f});
    EXPECT_TRUE(s.dragging());
    EXPECT_NEAR(s.value(), 6.0f, 1e-4f);
    EXPECT_EQ(calls, 4);
}

TEST(SliderText, AtMostTwoDecimals) {
    const std::pair<float, const char*> cases[] = {{12.0f, "12.0"},    {7.5f, "7.5"},    {7.25f, "7.25"},
                                                   {1.0f / 3, "0.33"}, {0.0f, "0.0"},    {-0.001f, "0.0"},
                                                   {23.999f, "24.0"},  {0.1f * 3, "0.3"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(Slider::format_value(v), text) << v;
}

TEST_F(WidgetTest, OrbitCameraZoomsOnlyWhenThePointerIsNotOverTheOverlay) {
    auto& rig = spawn<OrbitCamera>();
    rig.set_zoom(-20);
    Button& b = spawn<Button>("");
    b.set_position({0.5f, 0.3f, 0});
    app.inject_pointer({0.5f, 0.3f});
    app.inject_scroll(1);
    frame();
    EXPECT_FLOAT_EQ(rig.zoom_target(), -20.0f);
    app.inject_pointer({-0.5f, -0.3f});
    app.inject_scroll(1);
    frame();
    EXPECT_LT(rig.zoom_target(), -1.0f);
    EXPECT_GT(rig.zoom_target(), -20.0f);
    const float target = rig.zoom_target();
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_NEAR(rig.camera_distance(), target, 1e-3f);  // the distance eases to the target
    // Right-drag turns the rig; a rotation set from outside holds until the next drag.
    rig.set_rotation({90, 0, 0});
    app.inject_key("right mouse", KeyAction::Press);
    frame();
    app.inject_pointer({-0.4f, -0.3f});
    frame();
    EXPECT_GT(rig.rotation().y, 0.0f);
    EXPECT_FLOAT_EQ(rig.rotation().x, 90.0f);
}
