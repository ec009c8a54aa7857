// The few Xlib calls of the tests that look at the windows of the test's display: find a
// process's window, read its properties, send it input and the close request as a window manager
// does. Xlib is opened at run time (the test programs do not link it). Every test program has this
// folder on its include path. Test code only.
//
// Other programs of the test run open and close windows on the same display meanwhile: a window
// that goes between two requests is an error that Xlib's default handler answers by ending the
// process, so while an X11 object lives the errors are passed over, and a request that fails reads
// as a window that is not there.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <type_traits>

namespace quorvex::test_support {

class X11 {
public:
    X11() {
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib_ == nullptr) return;
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib_, name));
            ok = ok && fn != nullptr;
        };
        get(open_display, "XOpenDisplay");
        get(close_display, "XCloseDisplay");
        get(default_root, "XDefaultRootWindow");
        get(query_tree, "XQueryTree");
        get(x_free, "XFree");
        get(intern_atom, "XInternAtom");
        get(get_property, "XGetWindowProperty");
        get(send_event, "XSendEvent");
        get(flush, "XFlush");
        get(sync_display, "XSync");
        get(keysym_to_keycode, "XKeysymToKeycode");
        get(get_attributes, "XGetWindowAttributes");
        get(display_width, "XDisplayWidth");
        get(display_height, "XDisplayHeight");
        get(set_error_handler, "XSetErrorHandler");
        if (!ok) return;
        previous_handler_ = set_error_handler(&ignore_error);
        dpy_ = open_display(nullptr);
    }
    ~X11() {
        if (dpy_ != nullptr) close_display(dpy_);
        if (set_error_handler != nullptr) set_error_handler(previous_handler_);
        if (lib_ != nullptr) dlclose(lib_);
    }
    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;
    bool ready() const { return dpy_ != nullptr; }

    // The viewable top-level window whose _NET_WM_PID is `pid`.
    std::optional<Window> window_of(pid_t pid) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (query_tree(dpy_, default_root(dpy_), &root_return, &parent, &children, &count) == 0) return {};
        std::optional<Window> found;
        const Atom pid_atom = intern_atom(dpy_, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (get_property(dpy_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
                data != nullptr) {
                if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                    XWindowAttributes a{};
                    if (get_attributes(dpy_, children[i], &a) != 0 && a.map_state == IsViewable)
                        found = children[i];
                }
                x_free(data);
            }
        }
        if (children != nullptr) x_free(children);
        return found;
    }

    XWindowAttributes attributes(Window w) {
        XWindowAttributes a{};
        get_attributes(dpy_, w, &a);
        return a;
    }

    // A text property of the window as its bytes (WM_NAME, WM_CLASS: "instance\0class\0"); empty
    // when it has none.
    std::string text_property(Window w, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (get_property(dpy_, w, intern_atom(dpy_, name, False), 0, 1024, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
            data != nullptr) {
            if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
            x_free(data);
        }
        return text;
    }

    int screen_width() { return display_width(dpy_, 0); }
    int screen_height() { return display_height(dpy_, 0); }

    // A press of the left button at (x, y) of the window, or of the key of `keysym`, as the server
    // would deliver it to the window.
    void send_left_press(Window w, int x, int y) {
        XEvent ev{};
        ev.xbutton.type = ButtonPress;
        ev.xbutton.same_screen = True;
        ev.xbutton.button = Button1;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        send(w, ButtonPressMask, ev);
    }
    // The pointer moved to (x, y) of the window.
    void send_pointer_motion(Window w, int x, int y) {
        XEvent ev{};
        ev.xmotion.type = MotionNotify;
        ev.xmotion.same_screen = True;
        ev.xmotion.x = x;
        ev.xmotion.y = y;
        send(w, PointerMotionMask, ev);
    }
    void send_key_press(Window w, KeySym keysym) {
        XEvent ev{};
        ev.xkey.type = KeyPress;
        ev.xkey.same_screen = True;
        ev.xkey.keycode = keysym_to_keycode(dpy_, keysym);
        ev.xkey.time = 1;
        send(w, KeyPressMask, ev);
    }

    // What a window manager sends when the operator closes the window.
    void request_close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.message_type = intern_atom(dpy_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(intern_atom(dpy_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        send(w, NoEventMask, ev);
        flush(dpy_);
    }

    // Returns once the server has handled every request sent so far.
    void sync() { sync_display(dpy_, False); }

private:
    static int ignore_error(Display*, XErrorEvent*) { return 0; }
    void send(Window w, long mask, XEvent& ev) {
        ev.xany.window = w;
        send_event(dpy_, w, False, mask, &ev);
    }

    void* lib_ = nullptr;
    Display* dpy_ = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*close_display)(Display*) = nullptr;
    Window (*default_root)(Display*) = nullptr;
    Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*x_free)(void*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                        unsigned long*, unsigned char**) = nullptr;
    Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync_display)(Display*, Bool) = nullptr;
    KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
    Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    ErrorHandler (*set_error_handler)(ErrorHandler) = nullptr;
    ErrorHandler previous_handler_ = nullptr;
    int (*display_width)(Display*, int) = nullptr;
    int (*display_height)(Display*, int) = nullptr;
};

}  // namespace quorvex::test_support
