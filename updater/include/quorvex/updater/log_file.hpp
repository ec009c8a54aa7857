// The program's log file, for the updater's work outside the running program: the apply step (a
// process of its own) and the program's start before its log is open. The file's name and record
// form are the program's (quorvex/common/log_format.hpp), which the entry module's log writes too.
#pragma once

#include <filesystem>
#include <string_view>

#include "quorvex/common/console.hpp"
#include "quorvex/common/log_format.hpp"

namespace quorvex::updater {

// The component the updater's records name.
inline constexpr std::string_view LOG_COMPONENT = "updater";

// Appends one record per call to `file`, in the program's log format ("2024-05-01 20:15:03 [ERROR]
// updater: ..."), each record one line written at once. A record that cannot be written is lost
// quietly. Callable from any thread.
LogSink log_file_sink(std::filesystem::path file);

// One line of the updater's: on `console`, and as a record of `level` in the log.
void report_line(const ConsoleSink& console, const LogSink& log, LogLevel level, std::string_view line);

}  // namespace quorvex::updater
