// The frame loop against a real window: the events that one poll brings together with the close
// request are still handled before the loop ends, and nothing else of that frame runs. The events
// are sent through the X server, as a window manager or the user's click would send them.
#include "quorvex/engine/engine.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "patience.hpp"
// Last: Xlib's macros (None, Bool, True, ...) would spoil the headers above.
#include "x11_display.hpp"

#include <X11/keysym.h>

using namespace quorvex::engine;

namespace {

// A small framed window, shown, and the test's view of it on the display.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        app.set_input_hook([&](std::string_view name) { seen.emplace_back(name); });
        app.step(0.0);  // the window is shown
        ASSERT_TRUE(x.ready());
        ASSERT_TRUE(quorvex::waiting::until([&] { return (w = x.window_of(::getpid())).has_value(); }))
            << "the window never showed";
    }
    // A left press, a key and the close request, all waiting for the program's next poll.
    void send_press_key_and_close() {
        x.send_left_press(*w, 80, 60);
        x.send_key_press(*w, XK_a);
        x.request_close(*w);
        x.sync();
    }

    Application app{{.title = "frame loop test",
                     .samples = 0,
                     .borderless_fullscreen = false,
                     .width = 160,
                     .height = 120}};
    std::vector<std::string> seen;
    quorvex::test_support::X11 x;
    std::optional<Window> w;
};

// Counts the updates it gets while the application is closing.
struct Counter final : Entity {
    int updates_while_closing = 0;
    void update() override { updates_while_closing += Application::current().closing() ? 1 : 0; }
};

TEST_F(FrameLoop, EventsThatCameWithTheCloseRequestAreHandledBeforeTheLoopEnds) {
    send_press_key_and_close();
    seen.clear();
    app.run();  // ends with the poll that brings the close request
    EXPECT_EQ(seen, (std::vector<std::string>{"left mouse down", "a"}));
}

// The closing frame begins nothing: what its input handlers hand over, delay to now or leave to the
// frame hook and the entities' update does not run, and the loop ends after the input. (A frame may
// run before the one that brings the events: what the display's connection had read before them
// is handled in a poll of its own.)
TEST_F(FrameLoop, TheFrameThatBringsTheCloseRequestRunsOnlyItsInput) {
    bool closing_in_input = false;
    int handed_over = 0, delayed = 0, hooked_while_closing = 0;
    app.set_input_hook([&](std::string_view name) {
        seen.emplace_back(name);
        closing_in_input = app.closing();
        app.main_thread_queue().post([&] { ++handed_over; });
        app.scene().timelines().invoke([&] { ++delayed; }, 0.0);
    });
    app.set_update_hook([&] { hooked_while_closing += app.closing() ? 1 : 0; });
    const Counter& counter = spawn<Counter>();
    EXPECT_FALSE(app.closing());

    send_press_key_and_close();
    seen.clear();
    app.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"left mouse down", "a"}));
    EXPECT_TRUE(closing_in_input);
    EXPECT_EQ(handed_over, 0);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(hooked_while_closing, 0);
    EXPECT_EQ(counter.updates_while_closing, 0);
}

}  // namespace
