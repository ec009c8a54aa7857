// The frame loop against a real window: the events that one poll brings together with the close
// request are still handled before the loop ends. The events are sent through the X server, as a
// window manager or the user's click would send them.
#include "quorvex/engine/engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "patience.hpp"

// Last: Xlib's macros (None, Bool, True, ...) would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace quorvex::engine;

namespace {

constexpr const char* TITLE = "frame loop close test";

// The top-level window of that title on the display, once it is shown.
Window find_window(Display* dpy, const std::string& title) {
    Window found = 0;
    quorvex::waiting::until([&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) return false;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes a{};
            if (XFetchName(dpy, children[i], &name) != 0 && name != nullptr) {
                if (title == name && XGetWindowAttributes(dpy, children[i], &a) != 0 &&
                    a.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found != 0;
    });
    return found;
}

void send(Display* dpy, Window w, long mask, XEvent ev) {
    ev.xany.window = w;
    XSendEvent(dpy, w, False, mask, &ev);
}

}  // namespace

TEST(FrameLoop, EventsThatCameWithTheCloseRequestAreHandledBeforeTheLoopEnds) {
    Application app{
        {.title = TITLE, .samples = 0, .borderless_fullscreen = false, .width = 160, .height = 120}};
    std::vector<std::string> seen;
    app.set_input_hook([&](std::string_view name) { seen.emplace_back(name); });
    app.step(0.0);  // the window is shown

    const std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(dpy, nullptr);
    const Window w = find_window(dpy.get(), TITLE);
    ASSERT_NE(w, 0u) << "the window never showed";

    // A left press, a key and the close request, all waiting for the program's next poll.
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.same_screen = True;
    press.xbutton.button = Button1;
    press.xbutton.x = 80;
    press.xbutton.y = 60;
    send(dpy.get(), w, ButtonPressMask, press);
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.same_screen = True;
    key.xkey.keycode = XKeysymToKeycode(dpy.get(), XK_a);
    key.xkey.time = 1;
    send(dpy.get(), w, KeyPressMask, key);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(dpy.get(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy.get(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    send(dpy.get(), w, NoEventMask, close);
    XSync(dpy.get(), False);

    seen.clear();
    app.run();  // ends with the poll that brings the close request
    EXPECT_EQ(seen, (std::vector<std::string>{"left mouse down", "a"}));
}
