// The developer tools' command lines. Each tool has one usage text: `--help` or `-h` prints it on
// standard output, and the tool ends with status 0 having done nothing; a command line the tool
// cannot run (a required argument missing, an option it does not know) prints it on standard error
// after a line saying what is wrong, and the tool ends with status 2. No tool takes an argument
// that starts with "-" for a file or a folder.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvex::tools {

inline constexpr int EXIT_USAGE = 2;

// An option, not a file or a folder.
inline bool is_option(std::string_view argument) { return argument.starts_with('-'); }

// An option's number: all of `text`, in decimal (no blanks, no plus sign).
template <typename T>
bool parse_number(std::string_view text, T& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// A picture size, "WIDTHxHEIGHT", each 1 or more.
inline bool parse_size(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !parse_number(text.substr(0, x), w) ||
        !parse_number(text.substr(x + 1), h) || w < 1 || h < 1)
        return false;
    width = w;
    height = h;
    return true;
}

struct Usage {
    std::string_view tool;  // the tool's name, which opens its error line
    std::string_view text;  // whole lines, opening with "usage:" ("uso:" in a tool that speaks Spanish)

    // True, with the text printed on standard output, when `--help` or `-h` is among the arguments
    // (those before a lone "--", which ends the options).
    bool asked_for(int argc, char** argv) const {
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--") break;
            if (argument == "--help" || argument == "-h") {
                std::fwrite(text.data(), 1, text.size(), stdout);
                return true;
            }
        }
        return false;
    }

    // "<tool>: <message>" and the text on standard error; returns EXIT_USAGE, the tool's status.
    int error(std::string_view message) const {
        std::string all = std::string(tool) + ": " + std::string(message) + "\n" + std::string(text);
        std::fwrite(all.data(), 1, all.size(), stderr);
        return EXIT_USAGE;
    }
};

}  // namespace quorvex::tools
