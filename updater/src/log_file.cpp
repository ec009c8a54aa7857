// Records appended to the program's log file (see log_file.hpp).
#include "quorvex/updater/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace quorvex::updater {

namespace {
constexpr mode_t LOG_FILE_MODE = 0644;
}  // namespace

LogSink log_file_sink(std::filesystem::path file) {
    return [file = std::move(file)](LogLevel level, std::string_view component, std::string_view message) {
        std::string record = log_record_line(std::time(nullptr), level, component, message);
        record += '\n';
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, LOG_FILE_MODE);
        if (fd < 0) return;
        // One write: records of several writers never interleave within a line.
        [[maybe_unused]] const ssize_t written = ::write(fd, record.data(), record.size());
        ::close(fd);
    };
}

void report_line(const ConsoleSink& console, const LogSink& log, LogLevel level, std::string_view line) {
    console(line);
    log(level, LOG_COMPONENT, line);
}

}  // namespace quorvex::updater
