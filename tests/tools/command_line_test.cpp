// Each developer tool with --help or -h (anywhere among its arguments) prints its usage on standard
// output and ends with 0; without its required argument, or with an option it does not know, it
// prints the usage on standard error and ends with 2. In every case it writes nothing: no folder
// named "--help", no picture.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using quorvex::test_support::TempDir;

struct Tool {
    std::string command;  // as the shell takes it
    bool needs_argument;  // fails without any
};

std::string in_bin(const std::string& program) { return "'" QUORVEX_BIN_DIR "/" + program + "'"; }

const Tool TOOLS[] = {
    {in_bin("quorvex_interface_shots"), true},
    {in_bin("quorvex_scene_shots"), true},
    {in_bin("quorvex_windows_shots"), true},
    {in_bin("scene_assets"), true},
    {in_bin("scene_assets_view"), true},
    {in_bin("engine_demo"), false},
    {in_bin("quorvex-pitchsim"), true},
    {in_bin("quorvex-pitchsim-dataset"), true},
    {in_bin("quorvex-detector-eval"), true},
    {in_bin("quorvex-track"), true},
    {in_bin("quorvex_updater_sign"), true},
    {in_bin("quorvex_apply_update"), true},
    {"bash '" QUORVEX_SOURCE_DIR "/bench/engine/start_up_time.sh'", false},
};

std::string read_file(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// `command` with `args` in an empty working folder, which must stay empty.
ToolRun run(const std::string& command, const std::string& args) {
    TempDir dir;
    const fs::path work = dir / "work";
    fs::create_directory(work);
    const std::string line = "cd '" + work.string() + "' && " + command + " " + args + " >'" +
                             (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(line.c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "out"), read_file(dir / "err")};
    EXPECT_TRUE(fs::is_empty(work)) << command << " " << args << " wrote into its working folder";
    return r;
}

TEST(ToolCommandLines, HelpAndWrongArguments) {
    for (const Tool& tool : TOOLS) {
        const std::string& command = tool.command;
        SCOPED_TRACE(command);
        const ToolRun help = run(command, "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage:") || help.out.starts_with("uso:")) << help.out;
        EXPECT_EQ(help.err, "");
        for (const char* args : {"-h", "picture --help"}) {
            const ToolRun also = run(command, args);
            EXPECT_EQ(also.status, 0) << args;
            EXPECT_EQ(also.out, help.out) << args;
        }
        for (const char* args : {"--no-such-option", "-x picture", tool.needs_argument ? "" : nullptr}) {
            if (args == nullptr) continue;
            const ToolRun wrong = run(command, args);
            EXPECT_EQ(wrong.status, 2) << args;
            EXPECT_EQ(wrong.out, "") << args;
            EXPECT_NE(wrong.err.find(help.out), std::string::npos) << args << ": " << wrong.err;
        }
    }
}

}  // namespace
