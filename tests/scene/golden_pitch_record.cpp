// quorvex-golden-pitch VIDEO FIRST LAST [--model PATH] [--calib FILE]
//
// Records the golden replay's fixture (tests/data/golden_pitch.json, read by
// golden_pitch_test.cpp) from a pitch video: a fresh tracker runs one detection iteration
// (RealTimeTracker::process_frame, with the program's detector) on each frame FIRST..LAST of
// VIDEO, as quorvex-track does, and the fixture keeps, for each of those frames, where the
// detector looked and the boxes it gave (the replay's input), and the state, the published
// position and the chosen candidate of the iteration (its expected output). Then the pitch as the
// ball takes it: the positions the tracker published during the pitch (read_pitch), their samples
// and live targets, and the pitch end's plate crossing and flight type (scene/mapeo).
// The calibration is FILE's (default: the built-in marks, no flips), written into the fixture.
// The detector model is PATH (default: assets/models/best.onnx of the working directory).
// Standard output: the fixture, one frame a line. Exit status: 0 done, 1 the video or the model
// could not be opened, 2 wrong arguments. A developer's tool; no test runs it.
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include "golden_pitch_fixture.hpp"
#include "quorvex/scene/mapeo.hpp"
#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace qt = quorvex::tracker;
namespace mapeo = quorvex::scene::mapeo;
using Json = nlohmann::ordered_json;

namespace {

constexpr int EXIT_USAGE = 2;
constexpr const char* USAGE = "usage: quorvex-golden-pitch VIDEO FIRST LAST [--model PATH] [--calib FILE]";

// The program's detector, with a record of each call: the region of the frame it was given, the
// confidence threshold and the boxes it gave (in the region's pixels).
class RecordingDetector final : public qt::Detector {
public:
    struct Call {
        qt::SearchPlan plan;
        std::vector<qt::Box> boxes;
    };
    explicit RecordingDetector(std::unique_ptr<qt::Detector> inner) : inner_(std::move(inner)) {}

    std::vector<qt::Box> detect(const cv::Mat& img, float conf_threshold) override {
        cv::Size whole;
        cv::Point offset;
        img.locateROI(whole, offset);
        Call call{{offset.x, offset.y, offset.x + img.cols, offset.y + img.rows, conf_threshold},
                  inner_->detect(img, conf_threshold)};
        calls.push_back(call);
        return call.boxes;
    }

    std::vector<Call> calls;

private:
    std::unique_ptr<qt::Detector> inner_;
};

Json triple(const std::optional<qt::Candidate>& c) {
    if (!c) return nullptr;
    return Json::array({c->x, c->y, c->radius});
}

Json vec3(quorvex::engine::Vec3 v) {
    return Json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
}

bool parse_frame(std::string_view text, long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

const char* desenlace_text(mapeo::Desenlace d) {
    switch (d) {
        case mapeo::Desenlace::pocos_datos:
            return "pocos_datos";
        case mapeo::Desenlace::sin_avance:
            return "sin_avance";
        case mapeo::Desenlace::cruce:
            return "cruce";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> positional;
    std::filesystem::path model = qt::MODEL_ASSET;
    std::optional<std::filesystem::path> calib;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--model" || arg == "--calib") && i + 1 < argc) {
            (arg == "--model" ? model : calib.emplace()) = argv[++i];
        } else if (arg.starts_with("--")) {
            std::cerr << USAGE << std::endl;
            return EXIT_USAGE;
        } else {
            positional.push_back(arg);
        }
    }
    long first = 0, last = 0;
    if (positional.size() != 3 || !parse_frame(positional[1], first) || !parse_frame(positional[2], last) ||
        last < first) {
        std::cerr << USAGE << std::endl;
        return EXIT_USAGE;
    }

    std::error_code ec;
    if (calib && !std::filesystem::exists(*calib, ec)) {
        std::cerr << "no calibration file " << calib->string() << std::endl;
        return EXIT_FAILURE;
    }
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::VideoCapture capture{std::string(positional[0])};
    if (!capture.isOpened()) {
        std::cerr << "cannot open the video " << positional[0] << std::endl;
        return EXIT_FAILURE;
    }

    // Without --calib: a calibration file that does not exist (the built-in marks), in a folder of
    // our own that nothing writes to.
    const std::filesystem::path none =
        std::filesystem::temp_directory_path() / ("quorvex-golden-pitch-" + std::to_string(::getpid()));
    qt::TrackerOptions options;
    options.config_file = calib ? *calib : none / qt::CONFIG_FILE_NAME;
    options.open_camera = false;
    options.console = [](std::string_view line) { std::cerr << line << std::endl; };
    RecordingDetector* recorder = nullptr;
    std::optional<qt::RealTimeTracker> tracker;
    try {
        auto recording = std::make_unique<RecordingDetector>(qt::load_detector(model, options.console, {}));
        recorder = recording.get();
        options.detector = std::move(recording);
        tracker.emplace(0, std::move(options));
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return EXIT_FAILURE;
    }

    const qt::Calibration marks = tracker->calibration();
    const bool flip_h = tracker->flip_h;
    const bool flip_v = tracker->flip_v;
    std::cout << "{\n";
    std::string made_by = "quorvex-golden-pitch " + std::filesystem::path(positional[0]).filename().string() +
                          " " + std::to_string(first) + " " + std::to_string(last);
    if (calib) made_by += " --calib " + calib->filename().string();
    std::cout << "\"made_by\": " << Json(made_by).dump() << ",\n";
    Json calibration = Json::object();
    for (const auto& [key, mark] : quorvex::scene::golden::MARK_KEYS) calibration[key] = marks.*mark;
    calibration["invert_x"] = marks.invert_x;
    calibration["flip_v"] = flip_v;
    std::cout << "\"calibration\": " << calibration.dump() << ",\n";

    // Each frame: the plan and the boxes of its detector call, the outcome of its iteration.
    std::optional<cv::Size> size;
    std::vector<std::string> frame_lines;
    cv::Mat frame;
    for (long f = 0; f <= last && capture.read(frame) && !frame.empty(); ++f) {
        if (f < first) continue;
        const cv::Mat flipped = qt::apply_flips(frame, flip_h, flip_v);
        size = flipped.size();
        const std::size_t calls_before = recorder->calls.size();
        const qt::IterationResult r = tracker->process_frame(flipped);
        if (recorder->calls.size() != calls_before + 1) {
            std::cerr << "frame " << f << ": not one detector call" << std::endl;
            return EXIT_FAILURE;
        }
        const RecordingDetector::Call& call = recorder->calls.back();
        Json boxes = Json::array();
        for (const qt::Box& b : call.boxes) boxes.push_back(Json::array({b.x1, b.y1, b.x2, b.y2}));
        const Json line{{"frame", f},
                        {"plan", Json::array({call.plan.x0, call.plan.y0, call.plan.x1, call.plan.y1,
                                              static_cast<double>(call.plan.conf)})},
                        {"boxes", boxes},
                        {"state", qt::state_text(r.state)},
                        {"latest_pos", triple(r.latest_pos)},
                        {"chosen", triple(r.yolo_raw_detection)}};
        frame_lines.push_back(line.dump());
    }
    if (!size || static_cast<long>(frame_lines.size()) != last - first + 1) {
        std::cerr << "the video ends before frame " << last << std::endl;
        return EXIT_FAILURE;
    }
    std::cout << "\"frame_size\": [" << size->width << ", " << size->height << "],\n";
    std::cout << "\"frames\": [\n";
    for (std::size_t i = 0; i < frame_lines.size(); ++i)
        std::cout << "  " << frame_lines[i] << (i + 1 < frame_lines.size() ? ",\n" : "\n");
    std::cout << "],\n";

    // The pitch as the ball takes it.
    qt::PitchTrace trace;
    tracker->read_pitch(0, 0, trace);
    const qt::Corridor corridor = qt::corridor_of(marks);
    std::vector<quorvex::scene::PitchSample> samples;
    std::cout << "\"pitch\": [\n";
    for (std::size_t i = 0; i < trace.positions.size(); ++i) {
        const qt::BallPosition& pos = trace.positions[i];
        const quorvex::scene::PitchSample s = mapeo::muestra(corridor, pos);
        samples.push_back(s);
        const Json line{{"sample", Json::array({s.x, s.y, s.z_progress})},
                        {"target", vec3(mapeo::objetivo_en_vivo(marks, flip_v, pos.x, pos.y).target)}};
        std::cout << "  " << line.dump() << (i + 1 < trace.positions.size() ? ",\n" : "\n");
    }
    std::cout << "],\n";

    const mapeo::CrucePlaca cruce = mapeo::cruce_de_placa(samples, marks, flip_v);
    Json end{{"desenlace", desenlace_text(cruce.desenlace)}};
    if (cruce.desenlace == mapeo::Desenlace::cruce) {
        const mapeo::CurvaBezier flight =
            mapeo::generar_curva_bezier(quorvex::scene::RELEASE_POINT, {cruce.final_x, cruce.final_y, 0.0f});
        end["cruce"] = Json::array({cruce.cruce_x, cruce.cruce_y});
        end["final_x"] = static_cast<double>(cruce.final_x);
        end["final_y"] = static_cast<double>(cruce.final_y);
        end["tipo"] = std::string(flight.tipo);
    }
    std::cout << "\"pitch_end\": " << end.dump() << "\n}\n";
    return EXIT_SUCCESS;
}
