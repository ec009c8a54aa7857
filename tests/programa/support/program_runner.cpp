// The program as a separate process, and the Xlib calls of its tests (see program_runner.hpp).
#include "program_runner.hpp"
#include "patience.hpp"

#include <X11/Xatom.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <type_traits>

namespace quorvex::testing_program {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() { return fs::path(QUORVEX_TEST_PROGRAM_DIR) / "quorvex"; }

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// ---- X11 ----------------------------------------------------------------------------------------

namespace {
// A failed request (a window closed by another program in the meantime): answered by the caller.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

X11::X11() {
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
    get(get_attributes, "XGetWindowAttributes");
    get(display_width, "XDisplayWidth");
    get(display_height, "XDisplayHeight");
    get(set_error_handler, "XSetErrorHandler");
    if (!ok) return;
    previous_handler_ = set_error_handler(&ignore_x_error);
    dpy_ = open_display(nullptr);
}

X11::~X11() {
    if (dpy_ != nullptr) close_display(dpy_);
    if (set_error_handler != nullptr) set_error_handler(previous_handler_);
    if (lib_ != nullptr) dlclose(lib_);
}

std::optional<Window> X11::window_of(pid_t pid) {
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

XWindowAttributes X11::attributes(Window w) {
    XWindowAttributes a{};
    get_attributes(dpy_, w, &a);
    return a;
}

std::string X11::text_property(Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (get_property(dpy_, w, intern_atom(dpy_, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                     &items, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
        x_free(data);
    }
    return text;
}

int X11::screen_width() { return display_width(dpy_, 0); }
int X11::screen_height() { return display_height(dpy_, 0); }

void X11::request_close(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = intern_atom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(intern_atom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    send_event(dpy_, w, False, NoEventMask, &ev);
    flush(dpy_);
}

// ---- Program --------------------------------------------------------------------------------------

Program::Program(const fs::path& work, std::vector<std::string> wrapper)
    : work_(work), wrapped_(!wrapper.empty()) {
    wrapper.push_back(program_path().string());
    std::vector<char*> argv;
    for (std::string& a : wrapper) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
}

Program::~Program() {
    if (!status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

pid_t Program::program_pid() const {
    if (!wrapped_) return pid_;
    const std::string pid = std::to_string(pid_);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

std::optional<int> Program::ended() {
    if (!status_) {
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    }
    return status_;
}

std::optional<int> Program::wait_end() {
    waiting::until([&] { return ended().has_value(); }, 20ms);
    return ended();
}

RunOutcome run_until_and_close(Program& p, X11& x, const std::string& last_line,
                               std::chrono::milliseconds linger) {
    RunOutcome r;
    std::optional<Window> win;
    waiting::until(
        [&] {
            win = x.window_of(p.program_pid());
            return p.ended() || (win && p.out().find(last_line) != std::string::npos);
        },
        50ms);
    r.window_seen = win.has_value();
    if (win) {
        const XWindowAttributes a = x.attributes(*win);
        r.window_size = {a.width, a.height};
        r.window_title = x.text_property(*win, "WM_NAME");
        r.window_class = x.text_property(*win, "WM_CLASS");
        std::this_thread::sleep_for(linger);  // some frames with everything running
        x.request_close(*win);
        r.status = p.wait_end();
    } else {
        r.status = p.ended();
    }
    r.out = p.out();
    r.err = p.err();
    return r;
}

}  // namespace quorvex::testing_program
