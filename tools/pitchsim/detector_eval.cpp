// quorvex-detector-eval: checks a detector model file against the program's requirements and
// measures it on held-out synthetic pitch videos.
//
//   1. loads the model in ONNX Runtime (CPU, all graph optimisations, 4 intra-op threads) and in
//      OpenCV DNN, and checks the layout: input [1, 3, 640, 640], output [1, 4 + C, N];
//   2. compares the detections of the two engines on the same frames;
//   3. precision, recall and centre error by ball radius, decoding the output the way the tracker
//      does (square canvas, blob, score threshold, box scaling with truncation, NMS at IoU 0.45),
//      on whole 1280 x 720 frames and on the tracker's 720 x 720 search windows;
//   4. time per detection on a whole frame, split into the work around the model and the model.
//
// Owns nothing the program uses; reads the model file, writes only to standard output.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#ifdef QUORVEX_EVAL_WITH_ONNXRUNTIME
#include <onnxruntime_cxx_api.h>
#endif

#include "pitchsim/pitchsim.hpp"

namespace {

namespace ps = quorvex::pitchsim;
using Clock = std::chrono::steady_clock;

constexpr int kInputSide = 640;
constexpr int kOrtThreads = 4;
constexpr float kNmsIou = 0.45f;
constexpr int kSearchHalf = 360;                 // the tracker's search window: 720 x 720
constexpr std::uint64_t kHeldOutSeedBase = 2'000'000;  // neither training nor test nor demo seeds
constexpr double kThresholds[] = {0.25, 0.15, 0.1};
// A detection finds the ball when its centre lies this close: the larger of the radius and this.
constexpr double kMatchFloorPx = 4.0;
// The tracker predicts the ball's next place from its last step; this spread stands in for its error.
constexpr double kPredictionSpreadPx = 15.0, kPredictionClampPx = 60.0;
constexpr double kRadiusBins[] = {0.0, 5.0, 7.0, 9.0, 11.0, 1e9};

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---- engines ----------------------------------------------------------------------------------

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::string name() const = 0;
    // Runs the model on a [1, 3, 640, 640] blob; returns the first output as [4 + C, N] floats.
    virtual cv::Mat run(const cv::Mat& blob) = 0;
};

class DnnEngine final : public Engine {
public:
    explicit DnnEngine(const std::string& path) : net_(cv::dnn::readNetFromONNX(path)) {
        if (net_.empty()) throw std::runtime_error("OpenCV DNN cannot load " + path);
        net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    }
    std::string name() const override { return "OpenCV DNN"; }
    cv::Mat run(const cv::Mat& blob) override {
        net_.setInput(blob);
        const cv::Mat out = net_.forward();
        if (out.dims != 3 || out.size[0] != 1) throw std::runtime_error("OpenCV DNN: output is not [1, 4 + C, N]");
        return cv::Mat(out.size[1], out.size[2], CV_32F, const_cast<float*>(out.ptr<float>())).clone();
    }

private:
    cv::dnn::Net net_;
};

#ifdef QUORVEX_EVAL_WITH_ONNXRUNTIME
class OrtEngine final : public Engine {
public:
    explicit OrtEngine(const std::string& path) : env_(ORT_LOGGING_LEVEL_WARNING, "quorvex-detector-eval") {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(kOrtThreads);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        session_ = std::make_unique<Ort::Session>(env_, path.c_str(), options);
        Ort::AllocatorWithDefaultOptions alloc;
        input_name_ = session_->GetInputNameAllocated(0, alloc).get();
        output_name_ = session_->GetOutputNameAllocated(0, alloc).get();
        const auto in_shape = session_->GetInputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
        if (in_shape != std::vector<std::int64_t>{1, 3, kInputSide, kInputSide})
            throw std::runtime_error("the model's input is not [1, 3, 640, 640]");
    }
    std::string name() const override { return "ONNX Runtime"; }
    cv::Mat run(const cv::Mat& blob) override {
        const std::int64_t shape[] = {1, 3, kInputSide, kInputSide};
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(blob.ptr<float>()), blob.total(),
                                                           shape, 4);
        const char* in_names[] = {input_name_.c_str()};
        const char* out_names[] = {output_name_.c_str()};
        auto outputs = session_->Run(Ort::RunOptions{nullptr}, in_names, &input, 1, out_names, 1);
        const auto out_shape = outputs[0].GetTensorTypeAndShapeInfo().GetShape();
        if (out_shape.size() != 3 || out_shape[0] != 1 || out_shape[1] < 5)
            throw std::runtime_error("ONNX Runtime: output is not [1, 4 + C, N]");
        return cv::Mat(static_cast<int>(out_shape[1]), static_cast<int>(out_shape[2]), CV_32F,
                       outputs[0].GetTensorMutableData<float>())
            .clone();
    }

private:
    Ort::Env env_;
    std::unique_ptr<Ort::Session> session_;
    std::string input_name_, output_name_;
};
#endif

// ---- the tracker's way of running the model ----------------------------------------------------

struct Box {
    int x1, y1, x2, y2;
    float score;
};

struct Timing {
    double around = 0, model = 0;  // milliseconds
};

class Detector {
public:
    explicit Detector(Engine& engine) : engine_(engine) {}

    std::vector<Box> detect(const cv::Mat& img, double threshold, Timing* timing = nullptr) {
        const auto t0 = Clock::now();
        const int side = std::max(img.rows, img.cols);
        if (canvas_.empty() || canvas_.rows != side) canvas_ = cv::Mat(side, side, CV_8UC3, cv::Scalar::all(0));
        else canvas_.setTo(cv::Scalar::all(0));
        img.copyTo(canvas_(cv::Rect(0, 0, img.cols, img.rows)));
        const double scale = side / static_cast<double>(kInputSide);
        const cv::Mat blob = cv::dnn::blobFromImage(canvas_, 1.0 / 255.0, cv::Size(kInputSide, kInputSide), cv::Scalar(),
                                                    true, false);
        const auto t1 = Clock::now();
        const cv::Mat out = engine_.run(blob);
        const auto t2 = Clock::now();
        const cv::Mat rows = out.t();
        std::vector<cv::Rect> rects;
        std::vector<float> scores;
        for (int i = 0; i < rows.rows; ++i) {
            const float* r = rows.ptr<float>(i);
            const float score = *std::max_element(r + 4, r + rows.cols);
            if (score < threshold) continue;
            const double cx = r[0] * scale, cy = r[1] * scale, w = r[2] * scale, h = r[3] * scale;
            rects.emplace_back(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), static_cast<int>(w),
                               static_cast<int>(h));
            scores.push_back(score);
        }
        std::vector<Box> boxes;
        if (!rects.empty()) {
            std::vector<int> keep;
            cv::dnn::NMSBoxes(rects, scores, static_cast<float>(threshold), kNmsIou, keep);
            for (int i : keep) {
                const cv::Rect& b = rects[static_cast<std::size_t>(i)];
                boxes.push_back({b.x, b.y, b.x + b.width, b.y + b.height, scores[static_cast<std::size_t>(i)]});
            }
        }
        if (timing) {
            timing->model += std::chrono::duration<double, std::milli>(t2 - t1).count();
            timing->around += std::chrono::duration<double, std::milli>(t1 - t0).count() + ms_since(t2);
        }
        return boxes;
    }

private:
    Engine& engine_;
    cv::Mat canvas_;
};

// A candidate as the tracker makes it from a box.
struct Candidate {
    int x, y, radius;
};

Candidate candidate(const Box& b, cv::Point offset) {
    return {(b.x1 + b.x2) / 2 + offset.x, (b.y1 + b.y2) / 2 + offset.y, ((b.x2 - b.x1) + (b.y2 - b.y1)) / 4};
}

// ---- held-out videos --------------------------------------------------------------------------

struct Sample {
    cv::Mat frame;
    std::optional<ps::Ball> ball;
    ps::Phase phase = ps::Phase::hidden;
    const std::vector<ps::Distractor>* distractors = nullptr;
};

// Held-out videos keep their truth here, so that samples can point at their distractors.
std::vector<std::unique_ptr<ps::Truth>> g_truths;

std::vector<Sample> render_video(const ps::Options& options) {
    const ps::PitchVideo video(options);
    g_truths.push_back(std::make_unique<ps::Truth>(video.truth()));
    const ps::Truth* truth = g_truths.back().get();
    std::vector<Sample> samples(static_cast<std::size_t>(video.frame_count()));
    const int workers = 4;
    std::vector<std::future<void>> jobs;
    for (int w = 0; w < workers; ++w)
        jobs.push_back(std::async(std::launch::async, [&, w] {
            for (int i = w; i < video.frame_count(); i += workers) {
                Sample& s = samples[static_cast<std::size_t>(i)];
                s.frame = video.frame(i);
                s.ball = video.truth().frames[static_cast<std::size_t>(i)].ball;
                s.phase = video.truth().frames[static_cast<std::size_t>(i)].phase;
                s.distractors = &truth->distractors;
            }
        }));
    for (auto& j : jobs) j.get();
    return samples;
}

int radius_bin(double r) {
    int b = 0;
    while (r >= kRadiusBins[b + 1]) ++b;
    return b;
}

std::string bin_name(int b) {
    char s[32];
    if (b == 0) std::snprintf(s, sizeof s, "< %.0f", kRadiusBins[1]);
    else if (kRadiusBins[b + 1] > 1e8) std::snprintf(s, sizeof s, ">= %.0f", kRadiusBins[b]);
    else std::snprintf(s, sizeof s, "%.0f to %.0f", kRadiusBins[b], kRadiusBins[b + 1]);
    return s;
}

struct Tally {
    int balls[5] = {}, found[5] = {};
    std::vector<double> errors[5];
    std::vector<double> radius_errors;
    long detections = 0, false_detections = 0;
    // What the false detections lie on: beside the ball, an object at rest, a glare spot, other.
    long false_near_ball = 0, false_at_object = 0, false_at_glare = 0;
    int images = 0;

    // Scores one image: boxes against the ball (in the same coordinates).
    void add(const std::vector<Box>& boxes, cv::Point offset, const std::optional<ps::Ball>& ball,
             const std::vector<ps::Distractor>* distractors) {
        ++images;
        detections += static_cast<long>(boxes.size());
        int matched = -1;
        if (ball) {
            const int bin = radius_bin(ball->radius);
            ++balls[bin];
            double best = std::max(kMatchFloorPx, ball->radius);
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Candidate c = candidate(boxes[i], offset);
                const double d = std::hypot(c.x - ball->x, c.y - ball->y);
                if (d <= best) {
                    best = d;
                    matched = static_cast<int>(i);
                }
            }
            if (matched >= 0) {
                ++found[bin];
                errors[bin].push_back(best);
                radius_errors.push_back(candidate(boxes[static_cast<std::size_t>(matched)], offset).radius - ball->radius);
            }
        }
        false_detections += static_cast<long>(boxes.size()) - (matched >= 0 ? 1 : 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (static_cast<int>(i) == matched) continue;
            const Candidate c = candidate(boxes[i], offset);
            if (ball && std::hypot(c.x - ball->x, c.y - ball->y) < 3 * ball->radius + kMatchFloorPx) {
                ++false_near_ball;
                continue;
            }
            for (const ps::Distractor& d : distractors ? *distractors : std::vector<ps::Distractor>{}) {
                if (std::hypot(c.x - d.x, c.y - d.y) < 1.5 * d.radius + kMatchFloorPx) {
                    ++(d.kind == ps::Distractor::Kind::object ? false_at_object : false_at_glare);
                    break;
                }
            }
        }
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void print_tally(const char* title, double threshold, const Tally& t) {
    const long true_detections = t.detections - t.false_detections;
    std::printf("\n%s, threshold %.2f: %d images, precision %.4f (%ld of %ld detections are the ball)\n", title,
                threshold, t.images, t.detections ? static_cast<double>(true_detections) / t.detections : 1.0,
                true_detections, t.detections);
    std::printf("false detections: %ld beside the ball, %ld at objects at rest, %ld at glare spots, %ld elsewhere\n",
                t.false_near_ball, t.false_at_object, t.false_at_glare,
                t.false_detections - t.false_near_ball - t.false_at_object - t.false_at_glare);
    std::printf("| ball radius (px) | balls | recall | median centre error (px) |\n|---|---|---|---|\n");
    int all = 0, found = 0, big = 0, big_found = 0;
    std::vector<double> errors;
    for (int b = 0; b < 5; ++b) {
        if (t.balls[b] == 0) continue;
        std::printf("| %s | %d | %.4f | %.2f |\n", bin_name(b).c_str(), t.balls[b],
                    static_cast<double>(t.found[b]) / t.balls[b], median(t.errors[b]));
        all += t.balls[b];
        found += t.found[b];
        if (b > 0) {
            big += t.balls[b];
            big_found += t.found[b];
        }
        errors.insert(errors.end(), t.errors[b].begin(), t.errors[b].end());
    }
    std::printf("| all | %d | %.4f | %.2f |\n", all, all ? static_cast<double>(found) / all : 0.0, median(errors));
    std::printf("recall for radius >= 5: %.4f; median radius error %.2f px\n",
                big ? static_cast<double>(big_found) / big : 0.0, median(t.radius_errors));
}

// ---- the steps ---------------------------------------------------------------------------------

struct Args {
    std::string model;
    int videos = 12;          // held-out videos with two pitches each
    int no_pitch_videos = 4;  // and videos without a pitch
    int bench_iterations = 300;
    bool bench_only = false;
    bool with_dnn = true;
};

void check_agreement(Engine& a, Engine& b, const std::vector<Sample>& samples) {
    Detector da(a), db(b);
    int frames = 0, mismatched = 0, boxes = 0;
    int max_shift = 0;
    float max_score_diff = 0;
    for (std::size_t i = 0; i < samples.size(); i += 7) {
        const auto ba = da.detect(samples[i].frame, 0.1), bb = db.detect(samples[i].frame, 0.1);
        ++frames;
        if (ba.size() != bb.size()) ++mismatched;
        // Pair each box with the other engine's nearest: nearly equal scores may come in either order.
        for (const Box& x : ba) {
            const Box* best = nullptr;
            int shift = 1 << 30;
            for (const Box& y : bb) {
                const int d = std::max({std::abs(x.x1 - y.x1), std::abs(x.y1 - y.y1), std::abs(x.x2 - y.x2),
                                        std::abs(x.y2 - y.y2)});
                if (d < shift) {
                    shift = d;
                    best = &y;
                }
            }
            if (!best) continue;
            ++boxes;
            max_shift = std::max(max_shift, shift);
            max_score_diff = std::max(max_score_diff, std::abs(x.score - best->score));
        }
    }
    std::printf("\n%s and %s on %d frames at threshold 0.1: %d frames with a different number of detections; "
                "%d boxes paired, largest box edge difference %d px, largest score difference %.5f\n",
                a.name().c_str(), b.name().c_str(), frames, mismatched, boxes, max_shift, max_score_diff);
}

void evaluate(Engine& engine, const Args& args) {
    Detector detector(engine);
    std::map<double, Tally> whole, window;
    Tally window_empty;
    cv::RNG rng(12345);
    for (int v = 0; v < args.videos + args.no_pitch_videos; ++v) {
        ps::Options o;
        o.seed = kHeldOutSeedBase + static_cast<std::uint64_t>(v);
        o.pitches = v < args.videos ? 2 : 0;
        const std::vector<Sample> samples = render_video(o);
        std::optional<ps::Ball> last_seen;
        for (const Sample& s : samples) {
            for (double thr : kThresholds) whole[thr].add(detector.detect(s.frame, thr), {0, 0}, s.ball, s.distractors);
            // The search window: around the ball in flight, and around where it was last seen after.
            const bool in_flight = s.ball && s.phase == ps::Phase::flight;
            if (!in_flight && !(last_seen && !s.ball)) continue;
            const ps::Ball centre = in_flight ? *s.ball : *last_seen;
            auto spread = [&] {
                return std::clamp(rng.gaussian(kPredictionSpreadPx), -kPredictionClampPx, kPredictionClampPx);
            };
            const int px = static_cast<int>(centre.x + spread()), py = static_cast<int>(centre.y + spread());
            const cv::Rect win = cv::Rect(px - kSearchHalf, py - kSearchHalf, 2 * kSearchHalf, 2 * kSearchHalf) &
                                 cv::Rect(0, 0, s.frame.cols, s.frame.rows);
            const cv::Mat region = s.frame(win);
            if (in_flight) {
                for (double thr : kThresholds) window[thr].add(detector.detect(region, thr), win.tl(), s.ball, s.distractors);
                last_seen = s.ball;
            } else {
                window_empty.add(detector.detect(region, 0.1), win.tl(), std::nullopt, s.distractors);
            }
        }
    }
    for (double thr : kThresholds) print_tally("Whole 1280 x 720 frames", thr, whole[thr]);
    for (double thr : kThresholds) print_tally("720 x 720 search windows around the ball in flight", thr, window[thr]);
    std::printf("\n720 x 720 search windows after the ball is gone, threshold 0.10: %d windows, %ld detections\n",
                window_empty.images, window_empty.detections);
}

void bench(Engine& engine, const cv::Mat& frame, const cv::Mat& window, int iterations) {
    Detector detector(engine);
    for (const auto& [what, img] : {std::pair{"whole 1280 x 720 frame", frame}, std::pair{"720 x 720 window", window}}) {
        for (int i = 0; i < 20; ++i) detector.detect(img, 0.25);
        std::vector<double> totals;
        Timing sum;
        for (int i = 0; i < iterations; ++i) {
            Timing t;
            const auto t0 = Clock::now();
            detector.detect(img, 0.25, &t);
            totals.push_back(ms_since(t0));
            sum.around += t.around;
            sum.model += t.model;
        }
        const double med = median(totals);
        std::printf("%s, %s: median %.2f ms per detection (%.1f per second); of the mean, model %.2f ms, "
                    "around the model %.2f ms (%.1f%%)\n",
                    engine.name().c_str(), what, med, 1000.0 / med, sum.model / iterations, sum.around / iterations,
                    100.0 * sum.around / (sum.around + sum.model));
    }
}

constexpr const char* kUsage =
    "usage: quorvex-detector-eval MODEL.onnx [--videos N] [--no-pitch-videos N] [--bench-only]\n"
    "                             [--iterations N] [--no-dnn]\n";

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto number = [&](int& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || v < 0) return false;
            out = static_cast<int>(v);
            return true;
        };
        bool ok = true;
        if (a == "--videos") ok = number(args.videos);
        else if (a == "--no-pitch-videos") ok = number(args.no_pitch_videos);
        else if (a == "--iterations") ok = number(args.bench_iterations) && args.bench_iterations > 0;
        else if (a == "--bench-only") args.bench_only = true;
        else if (a == "--no-dnn") args.with_dnn = false;
        else if (!a.starts_with("--") && args.model.empty()) args.model = std::string(a);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "quorvex-detector-eval: bad argument %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (args.model.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        std::vector<std::unique_ptr<Engine>> engines;
#ifdef QUORVEX_EVAL_WITH_ONNXRUNTIME
        engines.push_back(std::make_unique<OrtEngine>(args.model));
#endif
        if (args.with_dnn || engines.empty()) engines.push_back(std::make_unique<DnnEngine>(args.model));
        std::printf("model %s loads in", args.model.c_str());
        for (const auto& e : engines) std::printf(" %s", e->name().c_str());
        std::printf("\n");
        cv::setNumThreads(kOrtThreads);

        ps::Options demo;
        demo.seed = kHeldOutSeedBase + 999;
        const std::vector<Sample> samples = render_video(demo);
        const Sample& flight = *std::find_if(samples.begin(), samples.end(),
                                             [](const Sample& s) { return s.phase == ps::Phase::flight; });
        const cv::Mat window = flight.frame(cv::Rect(280, 0, 720, 720));
        if (!args.bench_only && engines.size() == 2) check_agreement(*engines[0], *engines[1], samples);
        std::printf("\n");
        for (const auto& e : engines) bench(*e, flight.frame, window, args.bench_iterations);
        if (!args.bench_only) evaluate(*engines.front(), args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvex-detector-eval: %s\n", e.what());
        return 1;
    }
    return 0;
}
