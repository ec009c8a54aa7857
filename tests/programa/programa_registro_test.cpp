// The log file quorvex_debug.log: appended to, one record a line in the program's log format,
// WARNING and above only, records held until it opens, fed by ONNX Runtime's logger, the window
// system's error reports and OpenCV's messages on the standard error stream.
#include "registro.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "quorvex/engine/application.hpp"
#include "quorvex/tracker/detector.hpp"

namespace quorvex::programa::registro {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class RegistroTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorvex-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / LOG_FILE;
    }
    void TearDown() override {
        registro.cerrar();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The one line of `lines` that holds `text`, checked against the log format.
    static std::string record_with(const std::vector<std::string>& lines, const std::string& text) {
        std::string found;
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) {
                EXPECT_TRUE(found.empty()) << "twice: " << text;
                found = l;
            }
        EXPECT_FALSE(found.empty()) << "no record with: " << text;
        const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[[A-Z]+\] [a-z]+: .+$)");
        EXPECT_TRUE(std::regex_match(found, format)) << found;
        return found;
    }
    fs::path folder, file;
    Registro registro;
};

TEST_F(RegistroTest, RecordsAtWarningAndAboveAreAppendedInTheLogFormat) {
    std::ofstream(file) << "an earlier run\n";
    registro.abrir(file);
    registro.registrar(LogLevel::debug, "qt", "not written");
    registro.registrar(LogLevel::info, "qt", "not written either");
    registro.registrar(LogLevel::warning, "qt", "QWidget: warned");
    const LogSink sink = registro.sink();
    sink(LogLevel::error, "glfw", "error 65544: failed");
    registro.registrar(LogLevel::critical, "qt", "fatal");
    const auto lines = lines_of(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "an earlier run");
    const std::regex date(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
    const std::string expected[] = {"[WARNING] qt: QWidget: warned", "[ERROR] glfw: error 65544: failed",
                                    "[CRITICAL] qt: fatal"};
    for (int i = 0; i < 3; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i) + 1];
        EXPECT_TRUE(std::regex_search(l, date)) << l;
        EXPECT_EQ(l.substr(std::min<std::size_t>(20, l.size())), expected[i]);
    }
    // Closed: records go to standard error, not to the file.
    registro.cerrar();
    ::testing::internal::CaptureStderr();
    sink(LogLevel::warning, "qt", "after the end");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("qt: after the end"), std::string::npos);
    EXPECT_EQ(lines_of(file).size(), 4u);
}

TEST_F(RegistroTest, RecordsBeforeTheFileOpensAreWrittenWhenItDoes) {
    registro.registrar(LogLevel::warning, "opencv", "camera warned before the file");
    registro.registrar(LogLevel::info, "opencv", "below the level");
    EXPECT_FALSE(fs::exists(file));
    registro.abrir(file);
    const auto lines = lines_of(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(record_with(lines, "camera warned before the file").find("[WARNING] opencv: "),
              std::string::npos);
    // A log that never opens gives what it held to standard error when it ends.
    ::testing::internal::CaptureStderr();
    {
        Registro never_opened;
        never_opened.registrar(LogLevel::error, "onnxruntime", "the model did not load");
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("onnxruntime: the model did not load"),
              std::string::npos);
}

TEST_F(RegistroTest, OnnxRuntimeWarningsReachTheFile) {
    if (!tracker::HAVE_ONNXRUNTIME) GTEST_SKIP() << "built without ONNX Runtime";
    registro.abrir(file);
    // A model with an initializer that no node uses: ONNX Runtime warns while loading it.
    auto engine = tracker::load_onnxruntime_engine(
        fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_unused_initializer.onnx", registro.sink());
    const std::string line = record_with(lines_of(file), "unused_weights");
    EXPECT_NE(line.find(" [WARNING] onnxruntime: "), std::string::npos) << line;
}

TEST_F(RegistroTest, WindowSystemErrorsReachTheFile) {
    registro.abrir(file);
    BibliotecasAlRegistro bibliotecas(registro.sink());
    // No display to open a window on: the window system reports an error, and no window opens.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_THROW(engine::Application app({.borderless_fullscreen = false, .width = 64, .height = 64}),
                 std::exception);
    if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
    const auto lines = lines_of(file);
    ASSERT_FALSE(lines.empty());
    const std::string line = record_with(lines, " [ERROR] glfw: error ");
    EXPECT_NE(line.find("DISPLAY"), std::string::npos) << line;
}

TEST_F(RegistroTest, OpenCvsMessagesOnStandardErrorBecomeOneRecordEach) {
    registro.abrir(file);
    ::testing::internal::CaptureStderr();
    {
        BibliotecasAlRegistro bibliotecas(registro.sink());
        // OpenCV's own form: a tagged first line, the exception's text after blank lines.
        std::cerr << "[ERROR:0@0.026] global cap.cpp (164) open VIDEOIO(TEST): raised OpenCV exception:\n\n"
                     "OpenCV(4.6.0) cap_test.cpp:1159: error: (-215:Assertion failed) testdecodebin\n\n\n"
                  << std::flush;
        std::cerr << "[ WARN:0@0.027] global cap_test.cpp (862) isPipelinePlaying OpenCV | GStreamer "
                     "warning: GStreamer: test pipeline have not been created\n"
                  << std::flush;
        // Another library's line, written in pieces.
        std::cerr << "some library: " << 42 << " things" << std::endl;
        // And OpenCV itself, on a file that is not a video.
        std::ofstream(folder / "not_a_video.avi") << "plain text";
        cv::VideoCapture cap((folder / "not_a_video.avi").string());
        EXPECT_FALSE(cap.isOpened());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // nothing reached the terminal
    const auto lines = lines_of(file);
    const std::string error = record_with(lines, "VIDEOIO(TEST)");
    EXPECT_NE(error.find(" [ERROR] opencv: global cap.cpp (164) open VIDEOIO(TEST): raised OpenCV "
                         "exception: OpenCV(4.6.0) cap_test.cpp:1159: error: (-215:Assertion failed) "
                         "testdecodebin"),
              std::string::npos)
        << error;
    EXPECT_NE(record_with(lines, "test pipeline have not been created").find(" [WARNING] opencv: global "),
              std::string::npos);
    EXPECT_NE(record_with(lines, "some library: 42 things").find(" [WARNING] stderr: some library"),
              std::string::npos);
    std::size_t from_opencv = 0;
    for (const auto& l : lines) from_opencv += l.find("] opencv: ") != std::string::npos;
    EXPECT_GT(from_opencv, 2u) << "the real capture reported nothing";
    // Afterwards standard error is the terminal's again.
    ::testing::internal::CaptureStderr();
    std::cerr << "back on the terminal" << std::endl;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "back on the terminal\n");
}

}  // namespace
}  // namespace quorvex::programa::registro
