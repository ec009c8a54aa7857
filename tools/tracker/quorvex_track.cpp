// quorvex-track VIDEO [--model PATH] [--calib FILE] [--no-reset]
//
// Runs the tracker's detection iteration (RealTimeTracker::process_frame) on every frame of VIDEO
// in order, one iteration per frame, none skipped (a tool, not a camera: frames are taken as fast
// as they decode). After a pitch lands the tracker is reset before the next frame, as the operator
// does with R, and goes on to the next pitch (--no-reset: it stays LANDED to the end, as with the
// first pitch alone). With the calibration of FILE (default: the
// working directory's config_quorvex.json, flips included; a FILE that does not exist is an
// error) and the detector model PATH (default: assets/models/best.onnx of the working directory,
// else of the tool's own folder, as the program finds it). Standard output: one JSON line per
// iteration,
//   {"frame":0,"state":"IDLE","latest_pos":null,"yolo_raw_detection":[640,260,12]}
// and a last summary line,
//   {"summary":{"frames":90,"seconds":1.8,"frames_per_second":50.0,"iterations_per_second":61.2,
//               "pitches":1,"pitch_frames":[{"first":31,"last":52,"landed":true}]}}
// (frames per second over the whole run with decoding; iterations per second over the
// iterations alone; each pitch from its first TRACKING frame to the frame it landed on, or to the
// last frame, "landed":false, when the video ends first). The tracker's own console lines go to
// standard error. The video is opened before the model is loaded; the video libraries' own
// warnings are not shown.
// Exit status: 0 done, 1 the model or the video could not be opened or an iteration failed,
// 2 wrong arguments. Opens no camera and starts no thread.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include "quorvex/tools/usage.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace qt = quorvex::tracker;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr quorvex::tools::Usage USAGE{
    "quorvex-track",
    "uso: quorvex-track VIDEO [--model RUTA] [--calib ARCHIVO] [--no-reset]\n"
    "  cada lanzamiento que aterriza se reinicia (como R) y se sigue con el siguiente;\n"
    "  --no-reset: queda en LANDED tras el primero\n"};

Json triple(const std::optional<qt::Candidate>& c) {
    if (!c) return nullptr;
    return Json::array({c->x, c->y, c->radius});
}

// The program's model: the working directory's, else the one below the tool's own folder.
std::filesystem::path default_model() {
    const std::filesystem::path local = std::filesystem::absolute(qt::MODEL_ASSET);
    std::error_code ec;
    if (std::filesystem::exists(local, ec)) return local;
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / qt::MODEL_ASSET;
    return !ec && std::filesystem::exists(beside, ec) ? beside : local;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double per_second(long count, double secs) { return secs > 0 ? count / secs : 0.0; }

// One pitch: its first TRACKING frame and the frame it landed on (or the video's last).
struct Pitch {
    long first = 0, last = 0;
    bool landed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return EXIT_SUCCESS;
    std::optional<std::string> video;
    bool calibration_given = false;
    bool reset_after_landing = true;
    qt::TrackerOptions options;
    options.open_camera = false;
    options.console = [](std::string_view line) { std::cerr << line << std::endl; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--model" || arg == "--calib") {
            if (i + 1 == argc) return USAGE.error(std::string(arg) + " espera un archivo");
            (arg == "--model" ? options.model_path : options.config_file) = argv[++i];
            calibration_given = calibration_given || arg == "--calib";
        } else if (arg == "--no-reset") {
            reset_after_landing = false;
        } else if (!quorvex::tools::is_option(arg) && !video) {
            video = std::string(arg);
        } else {
            return USAGE.error("argumento inesperado " + std::string(arg));
        }
    }
    if (!video) return USAGE.error("falta el VIDEO");

    if (options.model_path.empty()) options.model_path = default_model();
    std::error_code ec;
    if (calibration_given && !std::filesystem::exists(options.config_file, ec)) {
        std::cerr << "❌ No existe el archivo de calibración " << options.config_file.string() << std::endl;
        return EXIT_FAILURE;
    }

    // A file that is not a video is one line of ours, not the video libraries' warnings.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::VideoCapture capture;
    try {
        capture.open(*video);
    } catch (const cv::Exception&) {
        capture.release();
    }
    if (!capture.isOpened()) {
        std::cerr << "❌ No se pudo abrir el video " << *video << std::endl;
        return EXIT_FAILURE;
    }

    std::optional<qt::RealTimeTracker> tracker;
    try {
        tracker.emplace(0, std::move(options));
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return EXIT_FAILURE;
    }

    const auto run_start = Clock::now();
    Clock::duration in_iterations{};
    long frames = 0;
    std::vector<Pitch> pitches;
    qt::TrackerState previous = qt::TrackerState::IDLE;
    cv::Mat frame;
    while (capture.read(frame) && !frame.empty()) {
        if (previous == qt::TrackerState::LANDED && reset_after_landing) {
            tracker->reset_state();
            previous = qt::TrackerState::IDLE;
        }
        // The frame as the capture thread hands it over: flipped by the calibration's flips.
        const cv::Mat flipped = qt::apply_flips(frame, tracker->flip_h, tracker->flip_v);
        const auto t0 = Clock::now();
        qt::IterationResult r;
        try {
            r = tracker->process_frame(flipped);
        } catch (const std::exception& e) {
            std::cerr << "Error en la detección, cuadro " << frames << ": " << e.what() << std::endl;
            return EXIT_FAILURE;
        }
        in_iterations += Clock::now() - t0;
        if (previous == qt::TrackerState::IDLE && r.state != qt::TrackerState::IDLE)
            pitches.push_back({frames, frames, false});
        if (!pitches.empty() && !pitches.back().landed && r.state != qt::TrackerState::IDLE) {
            pitches.back().last = frames;
            pitches.back().landed = r.state == qt::TrackerState::LANDED;
        }
        previous = r.state;
        Json line;
        line["frame"] = frames;
        line["state"] = qt::state_text(r.state);
        line["latest_pos"] = triple(r.latest_pos);
        line["yolo_raw_detection"] = triple(r.yolo_raw_detection);
        std::cout << line.dump() << '\n';
        ++frames;
        frame = cv::Mat();  // a new image for the next read
    }
    const double total = seconds(Clock::now() - run_start);
    Json summary;
    summary["frames"] = frames;
    summary["seconds"] = total;
    summary["frames_per_second"] = per_second(frames, total);
    summary["iterations_per_second"] = per_second(frames, seconds(in_iterations));
    summary["pitches"] = pitches.size();
    Json spans = Json::array();
    for (const Pitch& p : pitches)
        spans.push_back({{"first", p.first}, {"last", p.last}, {"landed", p.landed}});
    summary["pitch_frames"] = spans;
    std::cout << Json{{"summary", summary}}.dump() << std::endl;
    return EXIT_SUCCESS;
}
