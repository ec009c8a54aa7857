// Records appended to the program's log file (see log_file.hpp).
#include "quorvex/updater/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace quorvex::updater {

namespace {

constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
constexpr std::size_t TIME_TEXT_SIZE = 32;
constexpr mode_t LOG_FILE_MODE = 0644;

// The local time now, as the log format writes it.
std::string now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[TIME_TEXT_SIZE];
    const std::size_t length = std::strftime(text, sizeof(text), TIME_FORMAT, &local);
    return std::string(text, length);
}

}  // namespace

LogSink log_file_sink(std::filesystem::path file) {
    return [file = std::move(file)](LogLevel level, std::string_view component, std::string_view message) {
        std::string record = now_text();
        record += " [";
        record += log_level_name(level);
        record += "] ";
        record += component;
        record += ": ";
        record += message;
        for (char& c : record) {
            if (c == '\n' || c == '\r') c = ' ';  // one record, one line
        }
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
