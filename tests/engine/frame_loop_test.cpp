// The frame loop against a real window: the events that one poll brings together with the close
// request are still handled before the loop ends. The events are sent through the X server, as a
// window manager or the user's click would send them.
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

TEST(FrameLoop, EventsThatCameWithTheCloseRequestAreHandledBeforeTheLoopEnds) {
    Application app{{.title = "frame loop test",
                     .samples = 0,
                     .borderless_fullscreen = false,
                     .width = 160,
                     .height = 120}};
    std::vector<std::string> seen;
    app.set_input_hook([&](std::string_view name) { seen.emplace_back(name); });
    app.step(0.0);  // the window is shown

    quorvex::test_support::X11 x;
    ASSERT_TRUE(x.ready());
    std::optional<Window> w;
    ASSERT_TRUE(quorvex::waiting::until([&] { return (w = x.window_of(::getpid())).has_value(); }))
        << "the window never showed";

    // A left press, a key and the close request, all waiting for the program's next poll.
    x.send_left_press(*w, 80, 60);
    x.send_key_press(*w, XK_a);
    x.request_close(*w);
    x.sync();

    seen.clear();
    app.run();  // ends with the poll that brings the close request
    EXPECT_EQ(seen, (std::vector<std::string>{"left mouse down", "a"}));
}
