// The log file's record form (see log_format.hpp).
#include "quorvex/common/log_format.hpp"

namespace quorvex {

namespace {
constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
constexpr std::size_t TIME_TEXT_SIZE = 32;
}  // namespace

std::string log_record_line(std::time_t when, LogLevel level, std::string_view component,
                            std::string_view message) {
    std::tm local{};
    localtime_r(&when, &local);
    char time_text[TIME_TEXT_SIZE];
    // strftime returns the count of characters it wrote, or 0 when they do not fit, so the string
    // holds just the time; the 19 characters of "2024-05-01 20:15:03" fit in 32.
    std::string record(time_text, std::strftime(time_text, sizeof(time_text), TIME_FORMAT, &local));
    record += " [";
    record += log_level_name(level);
    record += "] ";
    record += component;
    record += ": ";
    record += message;
    // Both line feeds and carriage returns become blanks, in the component as well as the message.
    for (char& c : record)
        if (c == '\n' || c == '\r') c = ' ';
    return record;
}

}  // namespace quorvex
