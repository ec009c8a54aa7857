// The program as the tests run it never leaves the machine: started under strace from the test
// installation, with the tracker's threads running, until its update check has failed against the
// loopback address, then closed. Every socket it connects or sends to must be on the loopback
// address, and it must not look a name up (no name server on any address, no mDNS or resolver
// daemon).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "program_runner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvex::testing_program;

// What the update check prints when it could not reach the update server.
constexpr const char* CHECK_FAILED = "Buscando actualizaciones... No se pudo conectar al NAS: ";

// The socket calls of a trace that leave the machine or look a name up, one line each.
std::vector<std::string> off_machine_calls(const std::string& trace) {
    static const std::regex inet(R"re(sa_family=AF_INET,.*sin_addr=inet_addr\("([0-9.]+)"\))re");
    static const std::regex inet6(R"re(sa_family=AF_INET6,.*inet_pton\(AF_INET6, "([0-9a-fA-F:.]+)")re");
    static const std::regex name_server(R"re(htons\(53\))re");
    static const std::regex resolver_socket(R"re(sun_path="[^"]*(avahi|resolve|mdns)[^"]*")re");
    std::vector<std::string> found;
    for (const std::string& line : lines_of(trace)) {
        std::smatch m;
        bool leaves = std::regex_search(line, name_server) || std::regex_search(line, resolver_socket);
        if (std::regex_search(line, m, inet)) leaves = leaves || m[1].str().rfind("127.", 0) != 0;
        if (std::regex_search(line, m, inet6))
            leaves = leaves || (m[1] != "::1" && m[1] != "::ffff:127.0.0.1");
        if (leaves) found.push_back(line);
    }
    return found;
}

TEST(Offline, TraceCheckerFlagsWhatLeavesTheMachine) {
    const std::string trace =
        R"(1 connect(5, {sa_family=AF_INET, sin_port=htons(900), sin_addr=inet_addr("127.0.0.1")}, 16) = -1 ECONNREFUSED
2 connect(6, {sa_family=AF_UNIX, sun_path="/tmp/.X11-unix/X99"}, 110) = 0
3 connect(7, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("10.255.255.53")}, 16) = 0
4 connect(8, {sa_family=AF_INET, sin_port=htons(900), sin_addr=inet_addr("192.168.1.5")}, 16) = 0
5 connect(9, {sa_family=AF_INET6, sin6_port=htons(900), sin6_flowinfo=htonl(0), inet_pton(AF_INET6, "::1", &sin6_addr), sin6_scope_id=0}, 28) = 0
6 connect(9, {sa_family=AF_INET6, sin6_port=htons(900), sin6_flowinfo=htonl(0), inet_pton(AF_INET6, "fe80::1", &sin6_addr), sin6_scope_id=0}, 28) = 0
7 connect(3, {sa_family=AF_UNIX, sun_path="/run/avahi-daemon/socket"}, 110) = 0
8 connect(3, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("127.0.0.53")}, 16) = 0
)";
    std::vector<char> flagged;
    for (const std::string& l : off_machine_calls(trace)) flagged.push_back(l[0]);
    EXPECT_EQ(flagged, (std::vector<char>{'3', '4', '6', '7', '8'}));
}

TEST(Offline, TheProgramResolvesAndContactsNothingButLoopback) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
    X11 x;
    ASSERT_TRUE(x.ready()) << "cannot open the display";
    ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
        << "strace is missing (scripts/install-deps installs it)";

    std::string pattern = (fs::temp_directory_path() / "quorvex-offline-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path work = pattern;
    fs::create_directories(work / "assets" / "models");
    fs::copy_file(fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_fixed_output.onnx",
                  work / "assets" / "models" / "best.onnx");
    {
        // A video file as the camera, so that the tracker's threads run too.
        cv::VideoWriter video((work / "clip.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                              cv::Size(320, 180));
        ASSERT_TRUE(video.isOpened());
        for (int i = 0; i < 30; ++i) video.write(cv::Mat(180, 320, CV_8UC3, cv::Scalar(20, 60 + i, 20)));
    }
    std::ofstream(work / "config_quorvex.json") << R"({"camera_index": "clip.avi"})";

    const fs::path trace = work / "trace.txt";
    RunOutcome r;
    {
        Program p(work, {"strace", "-f", "-qq", "-e", "trace=connect,sendto,sendmsg,sendmmsg", "-o",
                         trace.string()});
        r = run_until_and_close(p, x, CHECK_FAILED, 500ms);
    }
    EXPECT_TRUE(r.window_seen) << r.out << r.err;
    ASSERT_TRUE(r.status.has_value()) << "did not end after its window was closed\n" << r.out << r.err;
    EXPECT_TRUE(WIFEXITED(*r.status) && WEXITSTATUS(*r.status) == 0) << r.out << r.err;
    // The update check ran, against the loopback address.
    EXPECT_NE(r.out.find(CHECK_FAILED), std::string::npos) << r.out;
    const std::string calls = read_text(trace);
    EXPECT_NE(calls.find(R"(sin_addr=inet_addr("127.0.0.1"))"), std::string::npos) << calls;

    std::string leaving;
    for (const std::string& l : off_machine_calls(calls)) leaving += l + "\n";
    EXPECT_EQ(leaving, "") << "the program left the machine";

    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
