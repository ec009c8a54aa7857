// The program's one kind of console sink and of library log sink, shared by every module.
//
// A module is handed a ConsoleSink when it is made and prints its own messages (Spanish, UTF-8)
// through it, one whole line per call; what libraries report goes through a LogSink to the log
// file. Nothing here holds state: a sink is a plain callable that its owner hands down.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace quorvex {

// One console line, without its line break. Callable from any thread.
using ConsoleSink = std::function<void(std::string_view line)>;

// Severity of a library's log record.
enum class LogLevel { debug, info, warning, error, critical };

// One library log record: its severity, the reporting component ("onnxruntime", "glfw", "qt", ...)
// and its text. Callable from any thread.
using LogSink = std::function<void(LogLevel level, std::string_view component, std::string_view message)>;

// The level's name as a log record shows it: "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
constexpr std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "DEBUG";
        case LogLevel::info:
            return "INFO";
        case LogLevel::warning:
            return "WARNING";
        case LogLevel::error:
            return "ERROR";
        case LogLevel::critical:
            return "CRITICAL";
    }
    return "WARNING";
}

// Standard output, a line per call; a line is written by one call, so lines from several threads
// never interleave.
inline ConsoleSink stdout_console() {
    return [](std::string_view line) {
        std::string whole(line);
        whole += '\n';
        std::fwrite(whole.data(), 1, whole.size(), stdout);
        std::fflush(stdout);
    };
}

// Discards every line (tools and benchmarks that print nothing).
inline ConsoleSink null_console() {
    return [](std::string_view) {};
}

}  // namespace quorvex
