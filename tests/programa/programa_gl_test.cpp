// The quorvex program started for real under the test's display, in a working folder of its own
// with a detector model from tests/data: the console lines of start-up in order, the window over
// the whole screen, the log file, and a clean end when the window is closed the way a window
// manager closes it (also with the tracker's threads running); with a broken model, the message
// and a failure status before any window.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <opencv2/videoio.hpp>

#include "patience.hpp"
#include "program_runner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvex::testing_program;
namespace waiting = quorvex::waiting;

class ProgramaStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs one)";
        ASSERT_TRUE(x.ready()) << "cannot open the display";
        std::string pattern = (fs::temp_directory_path() / "quorvex-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work = pattern;
        fs::create_directories(work / "assets" / "models");
    }
    void TearDown() override {
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
    }
    void use_fixture_model() {
        fs::copy_file(fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_fixed_output.onnx", model());
    }
    fs::path model() const { return work / "assets" / "models" / "best.onnx"; }

    // Runs the program until its window shows and start-up has printed `last_line`, then closes the
    // window; returns the wait status (nothing when it did not end in time).
    std::optional<int> run_and_close(const std::string& last_line, std::chrono::milliseconds linger = 500ms) {
        Program p(work);
        const RunOutcome r = run_until_and_close(p, x, last_line, linger);
        out = r.out;
        err = r.err;
        window_size = r.window_size;
        window_title = r.window_title;
        window_class = r.window_class;
        EXPECT_TRUE(r.window_seen) << "no window\n" << out << err;
        return r.status;
    }

    // `wanted` appear among `lines` in this order; an entry ending in ": " is the start of its line.
    static void expect_in_order(const std::vector<std::string>& lines,
                                const std::vector<std::string>& wanted) {
        std::size_t at = 0;
        for (const std::string& w : wanted) {
            const bool prefix = w.size() >= 2 && w.compare(w.size() - 2, 2, ": ") == 0;
            while (at < lines.size() && !(prefix ? lines[at].rfind(w, 0) == 0 : lines[at] == w)) ++at;
            EXPECT_LT(at, lines.size()) << "missing, or out of order: " << w;
            if (at == lines.size()) return;
            ++at;
        }
    }

    X11 x;
    fs::path work;
    std::string out, err;
    std::pair<int, int> window_size{0, 0};
    std::string window_title, window_class;
};

TEST_F(ProgramaStartUp, WithoutInterfaceFileAndCameraItStartsInOrderAndEndsCleanly) {
    if (fs::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera";
    use_fixture_model();
    const std::string ball_line = "🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.";
    const auto status = run_and_close(ball_line);
    ASSERT_TRUE(status.has_value()) << "did not end after its window was closed\n" << out << err;
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << out << err;

    const std::vector<std::string> lines = lines_of(out);
    // The tracker (camera, then detector), then the entry module, then the ball.
    expect_in_order(lines, {"⚠️ No se pudo abrir la cámara 0", "Cargando modelo YOLO ONNX...",
                            "✅ Motor de inferencia: ONNX Runtime (Optimizado)",
                            "Error cargando config para MSAA: ", ball_line});
    std::size_t msaa = 0;
    for (const auto& l : lines)
        if (l.rfind("Error cargando config para MSAA: ", 0) == 0) ++msaa;
    EXPECT_EQ(msaa, 1u) << out;
    EXPECT_EQ(out.find("Tracker YOLO IA iniciado"), std::string::npos);  // no camera, no threads

    // Titled and classed "Quorvex" (what a task bar shows), borderless over the whole screen; the log file
    // made in the working folder, with what OpenCV said of the missing camera, and nothing of it on the
    // terminal; no calibration file written at the end. The interface file holds what the time-of-day
    // control stores at every overlay build: the default hour, with the whole table.
    EXPECT_EQ(window_title, "Quorvex");
    EXPECT_EQ(window_class, std::string("Quorvex\0Quorvex\0", 16));
    EXPECT_EQ(window_size, std::make_pair(x.screen_width(), x.screen_height()));
    EXPECT_TRUE(fs::exists(work / "quorvex_debug.log"));
    EXPECT_NE(read_text(work / "quorvex_debug.log").find("] opencv: "), std::string::npos);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(fs::exists(work / "config_quorvex.json"));
    EXPECT_EQ(nlohmann::json::parse(read_text(work / "ui_config.json"))["hora_sol"], 12.0);
}

TEST_F(ProgramaStartUp, EndsCleanlyWhileTheTrackersThreadsRun) {
    use_fixture_model();
    {
        // A video file as the camera: the capture and detection threads run.
        cv::VideoWriter video((work / "clip.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                              cv::Size(320, 180));
        ASSERT_TRUE(video.isOpened());
        for (int i = 0; i < 60; ++i) video.write(cv::Mat(180, 320, CV_8UC3, cv::Scalar(20, 60 + i, 20)));
    }
    std::ofstream(work / "config_quorvex.json") << R"({"camera_index": "clip.avi"})";
    std::ofstream(work / "ui_config.json") << R"({"video_settings": {"antialiasing": "4x"}})";
    const std::string before = read_text(work / "config_quorvex.json");

    const auto status = run_and_close("🎯 Mapeo Híbrido: Intersección Vectorial Exacta Activada.", 1500ms);
    ASSERT_TRUE(status.has_value()) << "hung after its window was closed\n" << out << err;
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << out << err;
    EXPECT_NE(out.find("Tracker YOLO IA iniciado (Precisión Absoluta OPTIMIZADA)."), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Error cargando config para MSAA"), std::string::npos) << out;
    EXPECT_EQ(read_text(work / "config_quorvex.json"), before);  // nothing saved at the end
}

TEST_F(ProgramaStartUp, BrokenDetectorModelEndsStartUpBeforeAnyWindow) {
    std::ofstream(model(), std::ios::binary) << "not an ONNX model";
    Program p(work);
    bool window_seen = false;
    waiting::until(
        [&] {
            window_seen = window_seen || x.window_of(p.pid()).has_value();
            return p.ended().has_value();
        },
        20ms);
    const auto status = p.ended();
    ASSERT_TRUE(status.has_value()) << p.out();
    EXPECT_FALSE(window_seen);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string o = p.out();
    // The message names the model's path and the reason.
    EXPECT_NE(o.find("❌ No se pudo cargar el modelo YOLO " + fs::absolute(model()).string() + ": "),
              std::string::npos)
        << o;
    EXPECT_EQ(o.find("Error cargando config para MSAA"), std::string::npos) << o;  // stopped before step 3
    EXPECT_FALSE(fs::exists(work / "quorvex_debug.log"));
}

}  // namespace
