// Runs the quorvex program as a separate process under the test's display: the test installation's
// copy of the program (build/test-program/quorvex, whose updater.json keeps the update check on the
// loopback address) in a working folder of the test's own, with its standard output and error in
// files there; with the display's windows of tests/support/x11_display.hpp.
// Test code only; never linked into the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x11_display.hpp"

namespace quorvex::testing_program {

// The program of the test installation.
std::filesystem::path program_path();

// The whole content of a file ("" when it cannot be read).
std::string read_text(const std::filesystem::path& p);
std::vector<std::string> lines_of(const std::string& text);

// The display's windows (tests/support/x11_display.hpp).
using test_support::X11;

// The program running in `work`, its standard output and error in stdout.txt and stderr.txt there.
// `wrapper` goes before the program on the command line (a tracer, say); the process that it
// starts is the one waited for and killed.
class Program {
public:
    explicit Program(const std::filesystem::path& work, std::vector<std::string> wrapper = {});
    ~Program();  // kills a process still running
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // The program's own process: pid(), or under a wrapper the wrapper's first child (-1 before it
    // has one).
    pid_t program_pid() const;
    std::string out() const { return read_text(work_ / "stdout.txt"); }
    std::string err() const { return read_text(work_ / "stderr.txt"); }

    // The wait status once the process has ended, else nothing.
    std::optional<int> ended();
    // Waits for the end (with the tests' patience); a process still running then is reported as
    // nothing.
    std::optional<int> wait_end();

private:
    std::filesystem::path work_;
    bool wrapped_ = false;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// What run_until_and_close saw.
struct RunOutcome {
    bool window_seen = false;
    std::pair<int, int> window_size{0, 0};
    std::string window_title, window_class;  // WM_NAME and WM_CLASS
    std::optional<int> status;               // the wait status; nothing when it did not end in time
    std::string out, err;
};

// Waits until the program's window shows and its output holds `last_line`, lets it run `linger`
// more, then closes the window and waits for the end (each wait with the tests' patience).
RunOutcome run_until_and_close(Program& program, X11& x, const std::string& last_line,
                               std::chrono::milliseconds linger);

}  // namespace quorvex::testing_program
