// A settings file of the program (config_quorvex.json, ui_config.json): read without risk, written
// whole, and an operator's file never silently lost.
//
// Reading takes only a regular file of at most SETTINGS_FILE_MAX_BYTES: a FIFO, a device or a link
// to one is refused before a byte is read (so nothing blocks), and a file nested deeper than
// SETTINGS_JSON_MAX_DEPTH is refused before it is parsed (so nothing grows without bound).
// Writing replaces the file whole and atomically (write_durably, durable_file.hpp): a temporary file
// beside it (beside the target, when the name is a symbolic link, which stays a link), given the
// file's mode, flushed and closed, renamed over it, and the folder flushed. A failed write leaves
// the previous file as it was.
//
// What the console hears, one line each (the caller's other failures stay silent):
//   - a file that exists but cannot be used (not JSON, not a JSON object, too large, too deeply
//     nested, unreadable): at the read; the first write then keeps it beside itself as
//     "<name>.bad" before the new file replaces it;
//   - a write that does not happen: a file that we may not write (no write permission, or not a
//     regular file), which is left alone, or a write that fails (no space, a missing folder, a
//     folder in the way). Said on the console and in the log, once, until a write of the file
//     succeeds again.
//
// Owns the file's name and what it learnt of the file; one object per file, used from one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvex/common/console.hpp"

namespace quorvex {

inline constexpr std::uintmax_t SETTINGS_FILE_MAX_BYTES = 1024 * 1024;
inline constexpr int SETTINGS_JSON_MAX_DEPTH = 64;  // arrays and objects inside one another
inline constexpr const char* SETTINGS_BAD_SUFFIX = ".bad";

class SettingsFile {
public:
    // `path` relative: to the working directory (at each read and write). `console` hears the
    // lines above; `log` (the program's log file) the failed writes too. Either may be empty.
    SettingsFile(std::filesystem::path path, ConsoleSink console, LogSink log);

    const std::filesystem::path& path() const noexcept { return path_; }

    // The file's JSON object, or nothing when the file is missing or cannot be used.
    std::optional<nlohmann::ordered_json> read();

    // Replaces the file with `bytes`; false when it was not written.
    bool write(std::string_view bytes);

private:
    // The write itself: nothing when the file was replaced, else the line that says why not.
    std::optional<std::string> replace(std::string_view bytes);

    std::filesystem::path path_;
    ConsoleSink console_;
    LogSink log_;
    bool keep_as_bad_ = false;       // the last read could not use the file that is there
    bool failure_reported_ = false;  // the last write failed, and that was said
};

}  // namespace quorvex
