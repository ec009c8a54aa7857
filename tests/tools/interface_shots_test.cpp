// quorvex_interface_shots as a person runs it: a folder given relative to where the tool starts,
// and a second run started while the first takes its pictures. Each run writes all its pictures
// into its own folder, and neither disturbs the other's scratch folder nor leaves one behind.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using quorvex::test_support::TempDir;

std::string quoted(const fs::path& p) {
    std::string text = p.string();
    text.insert(text.begin(), '\'');
    return text + '\'';
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// One picture of each set: the overlay's, the panels' (taken in the program's media folder) and
// the last set's.
const char* const PICTURES[] = {"tema_Dark_Glass.png", "tarjeta_pitcher.png", "paneles_en_una_esquina.png"};

TEST(InterfaceShots, RelativeFolderAndAScratchFolderOfItsOwn) {
    const TempDir dir;
    const fs::path work = dir / "work";
    const fs::path temporary = dir / "tmp";
    fs::create_directory(work);
    fs::create_directory(temporary);
    const std::string start = "cd " + quoted(work) + " && TMPDIR=" + quoted(temporary) + " " +
                              quoted(QUORVEX_BIN_DIR "/quorvex_interface_shots");

    FILE* first = ::popen((start + " first 2>&1").c_str(), "r");
    ASSERT_NE(first, nullptr);
    std::string first_output;
    char line[4096];
    auto read_line = [&] {
        if (std::fgets(line, sizeof line, first) == nullptr) return false;
        first_output += line;
        return true;
    };
    // The first picture written: the first run's scratch folder is in use from here on.
    while (read_line() && !std::string_view(line).ends_with(".png\n")) {
    }
    const int second = std::system((start + " second >" + quoted(dir / "second.out") + " 2>&1").c_str());
    while (read_line()) {
    }
    const int first_status = ::pclose(first);

    EXPECT_EQ(exit_code(first_status), 0) << first_output;
    EXPECT_EQ(exit_code(second), 0) << "see " << (dir / "second.out").string();
    for (const char* run : {"first", "second"})
        for (const char* picture : PICTURES)
            EXPECT_TRUE(fs::is_regular_file(work / run / picture)) << run << "/" << picture;
    // The overlay's configuration file, written at every theme change, stayed in its folder.
    EXPECT_EQ(first_output.find("No se pudo guardar"), std::string::npos) << first_output;
    EXPECT_TRUE(fs::is_empty(temporary)) << "a scratch folder left behind";
}

}  // namespace
