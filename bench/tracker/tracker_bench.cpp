// Speed of the tracker's per-iteration work:
//   predict/<model>/<engine>/<input>   predict_yolov8_onnx's steps on a 1280 x 720 frame and on a
//                                      720 x 720 search window of one, per engine of the build
//   preprocess/<input>                 canvas + blob alone
//   decode/<model>                     reading the output alone (scores, boxes, suppression)
//   preview_build                      the 480 x 270 calibration preview of a 1280 x 720 frame
// Models: the committed fixtures, the program's model (assets/models/best.onnx) when it exists,
// and any given with --model=PATH (repeatable) or QUORVEX_BENCH_MODEL.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/preview.hpp"

namespace qt = quorvex::tracker;
namespace fs = std::filesystem;

namespace {

constexpr const char* MODEL_FLAG = "--model=";

// A 1280 x 720 camera-like frame: dark, with one bright ball.
cv::Mat camera_frame() {
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(30, 40, 35));
    cv::randn(frame, cv::Scalar::all(40), cv::Scalar::all(12));
    cv::circle(frame, {700, 400}, 12, cv::Scalar::all(255), cv::FILLED);
    return frame;
}

struct Input {
    const char* name;
    cv::Mat img;
};

std::vector<Input> inputs(const cv::Mat& frame) {
    return {{"frame_1280x720", frame}, {"window_720x720", frame(cv::Rect(340, 0, 720, 720))}};
}

std::vector<fs::path> models(int& argc, char** argv) {
    std::vector<fs::path> list = {fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_fixed_output.onnx",
                                  fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_blob_detector.onnx"};
    const fs::path program_model = fs::path(QUORVEX_SOURCE_DIR) / qt::MODEL_ASSET;
    if (fs::exists(program_model)) list.push_back(program_model);
    if (const char* env = std::getenv("QUORVEX_BENCH_MODEL"); env && *env) list.emplace_back(env);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], MODEL_FLAG, std::strlen(MODEL_FLAG)) == 0) {
            list.emplace_back(argv[i] + std::strlen(MODEL_FLAG));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return list;
}

// Engines live for the whole run; the benchmarks refer to them.
struct Loaded {
    std::string name;
    cv::dnn::Net net;
    std::unique_ptr<qt::InferenceEngine> engine;
};
std::vector<std::unique_ptr<Loaded>> engines;

void register_model(const fs::path& model, const cv::Mat& frame) {
    const std::string stem = model.stem().string();
    std::vector<std::pair<std::string, std::unique_ptr<Loaded>>> loaded;
    try {
        auto dnn = std::make_unique<Loaded>();
        dnn->net = qt::load_dnn_model(model);
        dnn->engine = std::make_unique<qt::DnnEngine>(dnn->net);
        loaded.emplace_back("opencv_dnn", std::move(dnn));
        if (qt::HAVE_ONNXRUNTIME) {
            auto ort = std::make_unique<Loaded>();
            ort->engine = qt::load_onnxruntime_engine(model);
            loaded.emplace_back("onnxruntime", std::move(ort));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return;
    }
    for (auto& [engine_name, l] : loaded) {
        qt::InferenceEngine* engine = l->engine.get();
        for (const Input& in : inputs(frame)) {
            benchmark::RegisterBenchmark(("predict/" + stem + "/" + engine_name + "/" + in.name).c_str(),
                                         [engine, img = in.img](benchmark::State& state) {
                                             for (auto _ : state) {
                                                 benchmark::DoNotOptimize(qt::predict_with(*engine, img, 0.1f));
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        if (engine_name == "opencv_dnn") {
            double scale = 1;
            const cv::Mat output = engine->run(qt::make_input_blob(frame, scale)).clone();
            benchmark::RegisterBenchmark(("decode/" + stem).c_str(), [output, scale](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(qt::decode_yolov8_output(output, scale, 0.1f));
            })->Unit(benchmark::kMicrosecond);
        }
        engines.push_back(std::move(l));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const cv::Mat frame = camera_frame();
    const std::vector<fs::path> list = models(argc, argv);

    for (const Input& in : inputs(frame)) {
        benchmark::RegisterBenchmark((std::string("preprocess/") + in.name).c_str(),
                                     [img = in.img](benchmark::State& state) {
                                         double scale = 1;
                                         for (auto _ : state) benchmark::DoNotOptimize(qt::make_input_blob(img, scale));
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("preview_build", [frame](benchmark::State& state) {
        const qt::PreviewMarks marks;
        const qt::Candidate detection{700, 400, 12};
        for (auto _ : state) {
            benchmark::DoNotOptimize(qt::build_preview(frame, marks, qt::TrackerState::TRACKING, detection));
        }
    })->Unit(benchmark::kMicrosecond);
    for (const fs::path& model : list) register_model(model, frame);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
