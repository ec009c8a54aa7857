// How long a test waits for the event it checks (a window, a line, a state, a file, a process's
// end) before it takes the wait for a hang. Every test program has this folder on its include path.
//
// The patience is far beyond what a machine busy with other work needs, so that only a hang ends
// a wait, and within what the test command gives a whole test (ctest --timeout 600). A test waits
// for its event, never for a time: a wait that ends early passes at once.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quorvex::waiting {

inline constexpr std::chrono::seconds PATIENCE{120};

// PATIENCE stretched by the whole number in QUORVEX_TEST_SLOWDOWN (the test command's sanitizer
// stage sets it; unset or not a number above 1: PATIENCE itself).
inline std::chrono::seconds patience() {
    const char* text = std::getenv("QUORVEX_TEST_SLOWDOWN");
    const long factor = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    return factor > 1 ? PATIENCE * factor : PATIENCE;
}

// Calls `done` every `poll` until it gives true (then true) or patience() has passed (then false).
template <class Done>
bool until(Done done, std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
    const auto end = std::chrono::steady_clock::now() + patience();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// The end of the wait for one event, for a test that waits in steps (a frame hook that looks once
// a frame): next() starts the wait for the next event, with the whole patience again.
class Deadline {
public:
    Deadline() : end_(std::chrono::steady_clock::now() + patience()) {}
    void next() { *this = Deadline(); }
    bool passed() const { return std::chrono::steady_clock::now() > end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace quorvex::waiting
