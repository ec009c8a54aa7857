// The program's log file: its name in the working directory and the form of its records, which
// both of its writers share (the running program's log, the updater outside it).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "quorvex/common/console.hpp"

namespace quorvex {

inline constexpr std::string_view LOG_FILE_NAME = "quorvex_debug.log";

// One record as its line in the file, without the line break: the local date and time to the
// second, the level's name in square brackets, the reporting component, a colon and the message
// ("2024-05-01 20:15:03 [ERROR] updater: ..."); line breaks inside it become blanks, so that a
// record is one line.
std::string log_record_line(std::time_t when, LogLevel level, std::string_view component,
                            std::string_view message);

}  // namespace quorvex
