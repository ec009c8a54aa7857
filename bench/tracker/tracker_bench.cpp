// Speed of the tracker's per-iteration work:
//   predict/<model>/<engine>/<input>   the detector's steps (predict_with) on a 1280 x 720 frame and on a
//                                      720 x 720 search window of one, per engine of the build
//   preprocess/<input>                 canvas + blob alone
//   decode/<model>                     reading the output alone (scores, boxes, suppression)
//   preview_build                      the 480 x 270 calibration preview of a 1280 x 720 frame
//   iteration/<model>/<engine>         with --video=PATH (or QUORVEX_BENCH_VIDEO): the tracker's
//                                      whole detection iteration (process_frame) on each frame of
//                                      the video in turn, as quorvex-track runs it (calibration:
//                                      the working directory's config_quorvex.json, else the
//                                      defaults); one benchmark iteration per video frame, the
//                                      video's frame count of them. Counters: model_ms (the
//                                      engine's run alone), around_ms (canvas, blob, decoding,
//                                      suppression, candidates, state), around_pct (its share
//                                      of the iteration) and per_second (iterations per second)
//   stream/<model>/<engine>            with --video=PATH: the tracker's own capture and detection
//                                      threads on the video played as a camera (at the file's own
//                                      frame rate) for a few seconds. Counters: cpu_cores (the
//                                      process's CPU time per second of the stream: 1 = one core
//                                      busy) and runs_per_second (model runs per second: one per
//                                      camera frame while the ball is not followed)
// Models: the committed fixtures, the program's model (assets/models/best.onnx) when it exists,
// and any given with --model=PATH (repeatable) or QUORVEX_BENCH_MODEL.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/preview.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace qt = quorvex::tracker;
namespace fs = std::filesystem;

namespace {

constexpr const char* MODEL_FLAG = "--model=";
constexpr const char* VIDEO_FLAG = "--video=";
using Clock = std::chrono::steady_clock;
constexpr auto STREAM_TIME = std::chrono::seconds(5);  // of each stream benchmark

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

struct Arguments {
    std::vector<fs::path> models;
    fs::path video;  // empty: no iteration benchmarks
};

// Takes this program's own flags out of argv (the rest is Google Benchmark's).
Arguments arguments(int& argc, char** argv) {
    Arguments args;
    args.models = {fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_fixed_output.onnx",
                   fs::path(QUORVEX_SOURCE_DIR) / "tests/data/tracker_blob_detector.onnx"};
    const fs::path program_model = fs::path(QUORVEX_SOURCE_DIR) / qt::MODEL_ASSET;
    if (fs::exists(program_model)) args.models.push_back(program_model);
    if (const char* env = std::getenv("QUORVEX_BENCH_MODEL"); env && *env) args.models.emplace_back(env);
    if (const char* env = std::getenv("QUORVEX_BENCH_VIDEO"); env && *env) args.video = env;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], MODEL_FLAG, std::strlen(MODEL_FLAG)) == 0) {
            args.models.emplace_back(argv[i] + std::strlen(MODEL_FLAG));
        } else if (std::strncmp(argv[i], VIDEO_FLAG, std::strlen(VIDEO_FLAG)) == 0) {
            args.video = argv[i] + std::strlen(VIDEO_FLAG);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return args;
}

// An engine whose runs are timed apart; the tracker's own detector (YoloDetector) runs on it.
class TimedEngine final : public qt::InferenceEngine {
public:
    TimedEngine(qt::InferenceEngine& engine, Clock::duration& in_model, std::atomic<long>* runs = nullptr)
        : engine_(engine), in_model_(in_model), runs_(runs) {}
    cv::Mat run(const cv::Mat& blob) override {
        const auto t0 = Clock::now();
        cv::Mat output = engine_.run(blob);
        in_model_ += Clock::now() - t0;
        if (runs_ != nullptr) ++*runs_;
        return output;
    }
    bool input_height_free() const override { return engine_.input_height_free(); }

private:
    qt::InferenceEngine& engine_;
    Clock::duration& in_model_;
    std::atomic<long>* runs_;
};

// The process's CPU time so far (all threads, user and system), in seconds.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

void register_stream(const std::string& name, qt::InferenceEngine* engine, const fs::path& video) {
    benchmark::RegisterBenchmark(
        ("stream/" + name).c_str(),
        [engine, video](benchmark::State& state) {
            for (auto _ : state) {
                Clock::duration in_model{};  // read by nobody: the detection thread's own
                std::atomic<long> runs{0};
                qt::TrackerOptions options;
                options.detector = std::make_unique<qt::YoloDetector>(
                    std::make_unique<TimedEngine>(*engine, in_model, &runs));
                qt::RealTimeTracker tracker(video.string(), std::move(options));
                const double cpu0 = process_cpu_seconds();
                const auto t0 = Clock::now();
                tracker.start();
                std::this_thread::sleep_for(STREAM_TIME);
                tracker.stop();
                const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
                state.SetIterationTime(wall);
                state.counters["cpu_cores"] = (process_cpu_seconds() - cpu0) / wall;
                state.counters["runs_per_second"] = static_cast<double>(runs) / wall;
            }
        })
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
}

void register_iteration(const std::string& name, qt::InferenceEngine* engine, const fs::path& video) {
    const int frames = static_cast<int>(cv::VideoCapture(video.string()).get(cv::CAP_PROP_FRAME_COUNT));
    if (frames < 1) {
        std::fprintf(stderr, "no frames in the video %s\n", video.string().c_str());
        return;
    }
    benchmark::RegisterBenchmark(
        ("iteration/" + name).c_str(),
        [engine, video](benchmark::State& state) {
            Clock::duration in_model{}, in_iterations{};
            qt::TrackerOptions options;
            options.detector =
                std::make_unique<qt::YoloDetector>(std::make_unique<TimedEngine>(*engine, in_model));
            options.open_camera = false;
            qt::RealTimeTracker tracker(0, std::move(options));
            cv::VideoCapture capture(video.string());
            cv::Mat frame;
            for (auto _ : state) {
                if (!capture.read(frame) || frame.empty()) {  // from the start again, a new pitch
                    capture.open(video.string());
                    tracker.reset_state();
                    if (!capture.read(frame) || frame.empty()) {
                        state.SkipWithError("the video cannot be read");
                        break;
                    }
                }
                const cv::Mat flipped = qt::apply_flips(frame, tracker.flip_h, tracker.flip_v);
                const auto t0 = Clock::now();
                benchmark::DoNotOptimize(tracker.process_frame(flipped));
                const Clock::duration spent = Clock::now() - t0;
                in_iterations += spent;
                state.SetIterationTime(std::chrono::duration<double>(spent).count());
                frame = cv::Mat();  // a new image for the next read, as from a camera
            }
            const double total = std::chrono::duration<double>(in_iterations).count();
            const double model = std::chrono::duration<double>(in_model).count();
            const double n = static_cast<double>(state.iterations());
            if (n < 1 || total <= 0) return;
            state.counters["model_ms"] = 1e3 * model / n;
            state.counters["around_ms"] = 1e3 * (total - model) / n;
            state.counters["around_pct"] = 100 * (total - model) / total;
            state.counters["per_second"] = n / total;
        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(frames);
}

// Engines live for the whole run (in `engines`); the benchmarks refer to them.
using Engines = std::vector<std::unique_ptr<qt::InferenceEngine>>;

void register_model(const fs::path& model, const cv::Mat& frame, const fs::path& video, Engines& engines) {
    const std::string stem = model.stem().string();
    std::vector<std::pair<std::string, std::unique_ptr<qt::InferenceEngine>>> loaded;
    try {
        loaded.emplace_back("opencv_dnn", std::make_unique<qt::DnnEngine>(model));
        if (qt::HAVE_ONNXRUNTIME) loaded.emplace_back("onnxruntime", qt::load_onnxruntime_engine(model, {}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return;
    }
    for (auto& [engine_name, owned] : loaded) {
        qt::InferenceEngine* engine = owned.get();
        for (const Input& in : inputs(frame)) {
            benchmark::RegisterBenchmark(
                ("predict/" + stem + "/" + engine_name + "/" + in.name).c_str(),
                [engine, img = in.img](benchmark::State& state) {
                    qt::DetectorInput input;
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(qt::predict_with(*engine, input, img, 0.1f));
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        if (engine_name == "opencv_dnn") {
            qt::DetectorInput input;
            double scale = 1;
            const cv::Mat output = engine->run(input.make_input_blob(frame, scale)).clone();
            benchmark::RegisterBenchmark(("decode/" + stem).c_str(), [output,
                                                                      scale](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(qt::decode_yolov8_output(output, scale, 0.1f));
            })->Unit(benchmark::kMicrosecond);
        }
        if (!video.empty()) {
            register_iteration(stem + "/" + engine_name, engine, video);
            register_stream(stem + "/" + engine_name, engine, video);
        }
        engines.push_back(std::move(owned));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const cv::Mat frame = camera_frame();
    const Arguments args = arguments(argc, argv);

    for (const Input& in : inputs(frame)) {
        benchmark::RegisterBenchmark((std::string("preprocess/") + in.name).c_str(),
                                     [img = in.img](benchmark::State& state) {
                                         qt::DetectorInput input;
                                         double scale = 1;
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(input.make_input_blob(img, scale));
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("preview_build", [frame](benchmark::State& state) {
        const qt::Calibration marks;
        const qt::Candidate detection{700, 400, 12};
        for (auto _ : state) {
            benchmark::DoNotOptimize(
                qt::build_preview(frame, marks, /*flip_v=*/false, qt::TrackerState::TRACKING, detection));
        }
    })->Unit(benchmark::kMicrosecond);
    Engines engines;
    for (const fs::path& model : args.models) register_model(model, frame, args.video, engines);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
