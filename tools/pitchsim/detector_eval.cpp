// quorvex-detector-eval: checks a detector model file against the program's requirements and
// measures it on held-out synthetic pitch videos.
//
//   1. loads the model with the tracker's engines (ONNX Runtime when the build has it, and OpenCV
//      DNN), which must take the blob [1, 3, 640, 640] and give an output [1, 4 + C, N] (the
//      engine or the decoding refuses anything else);
//   2. compares the detections of the two engines on the same frames;
//   3. precision, recall and centre error by ball radius, with the tracker's own steps (square
//      canvas and blob, score threshold, box scaling with truncation, NMS at IoU 0.45: its
//      make_input_blob and decoding, and its box-to-candidate rule), on whole 1280 x 720 frames
//      and on the tracker's 720 x 720 search windows;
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

#include "quorvex/pitchsim/pitchsim.hpp"
#include "quorvex/tools/usage.hpp"
#include "quorvex/tracker/detector.hpp"
#include "quorvex/tracker/pitch.hpp"

namespace {

namespace ps = quorvex::pitchsim;
namespace qt = quorvex::tracker;
using Clock = std::chrono::steady_clock;

constexpr int SEARCH_HALF = 360;                         // the tracker's search window: 720 x 720
constexpr std::uint64_t HELD_OUT_SEED_BASE = 2'000'000;  // neither training nor test nor demo seeds
constexpr double THRESHOLDS[] = {0.25, 0.15, 0.1};
// A detection finds the ball when its centre lies this close: the larger of the radius and this.
constexpr double MATCH_FLOOR_PX = 4.0;
// The tracker predicts the ball's next place from its last step; this spread stands in for its error.
constexpr double PREDICTION_SPREAD_PX = 15.0, PREDICTION_CLAMP_PX = 60.0;
constexpr double RADIUS_BINS[] = {0.0, 5.0, 7.0, 9.0, 11.0, 1e9};

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---- engines and the tracker's way of running the model ----------------------------------------

// One of the tracker's engines on the model.
struct Engine {
    std::string name;
    std::unique_ptr<qt::InferenceEngine> engine;
};

std::unique_ptr<Engine> onnxruntime_engine(const std::string& path) {
    return std::make_unique<Engine>(Engine{"ONNX Runtime", qt::load_onnxruntime_engine(path, {})});
}

std::unique_ptr<Engine> dnn_engine(const std::string& path) {
    return std::make_unique<Engine>(Engine{"OpenCV DNN", std::make_unique<qt::DnnEngine>(path)});
}

struct Timing {
    double around = 0, model = 0;  // milliseconds
};

// The tracker's detection (predict_with's steps), timed step by step, with the boxes' scores.
class Detector {
public:
    explicit Detector(Engine& engine) : engine_(engine) {}

    std::vector<qt::ScoredBox> detect(const cv::Mat& img, double threshold, Timing* timing = nullptr) {
        const auto t0 = Clock::now();
        double scale = 1;
        const cv::Mat blob = input_.make_input_blob(img, scale);
        const auto t1 = Clock::now();
        const cv::Mat out = engine_.engine->run(blob);
        const auto t2 = Clock::now();
        std::vector<qt::ScoredBox> boxes =
            qt::decode_yolov8_scored(out, scale, static_cast<float>(threshold));
        if (timing) {
            timing->model += std::chrono::duration<double, std::milli>(t2 - t1).count();
            timing->around += std::chrono::duration<double, std::milli>(t1 - t0).count() + ms_since(t2);
        }
        return boxes;
    }

private:
    Engine& engine_;
    qt::DetectorInput input_;
};

// A candidate as the tracker makes it from a box of a region whose corner is `offset`.
qt::Candidate candidate(const qt::ScoredBox& b, cv::Point offset) {
    return qt::candidate_of(b.box, offset.x, offset.y);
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
    while (r >= RADIUS_BINS[b + 1]) ++b;
    return b;
}

std::string bin_name(int b) {
    char s[32];
    if (b == 0)
        std::snprintf(s, sizeof s, "< %.0f", RADIUS_BINS[1]);
    else if (RADIUS_BINS[b + 1] > 1e8)
        std::snprintf(s, sizeof s, ">= %.0f", RADIUS_BINS[b]);
    else
        std::snprintf(s, sizeof s, "%.0f to %.0f", RADIUS_BINS[b], RADIUS_BINS[b + 1]);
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
    void add(const std::vector<qt::ScoredBox>& boxes, cv::Point offset, const std::optional<ps::Ball>& ball,
             const std::vector<ps::Distractor>* distractors) {
        ++images;
        detections += static_cast<long>(boxes.size());
        int matched = -1;
        if (ball) {
            const int bin = radius_bin(ball->radius);
            ++balls[bin];
            double best = std::max(MATCH_FLOOR_PX, ball->radius);
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const qt::Candidate c = candidate(boxes[i], offset);
                const double d = std::hypot(c.x - ball->x, c.y - ball->y);
                if (d <= best) {
                    best = d;
                    matched = static_cast<int>(i);
                }
            }
            if (matched >= 0) {
                ++found[bin];
                errors[bin].push_back(best);
                radius_errors.push_back(candidate(boxes[static_cast<std::size_t>(matched)], offset).radius -
                                        ball->radius);
            }
        }
        false_detections += static_cast<long>(boxes.size()) - (matched >= 0 ? 1 : 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (static_cast<int>(i) == matched) continue;
            const qt::Candidate c = candidate(boxes[i], offset);
            if (ball && std::hypot(c.x - ball->x, c.y - ball->y) < 3 * ball->radius + MATCH_FLOOR_PX) {
                ++false_near_ball;
                continue;
            }
            for (const ps::Distractor& d : distractors ? *distractors : std::vector<ps::Distractor>{}) {
                if (std::hypot(c.x - d.x, c.y - d.y) < 1.5 * d.radius + MATCH_FLOOR_PX) {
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
    std::printf("\n%s, threshold %.2f: %d images, precision %.4f (%ld of %ld detections are the ball)\n",
                title, threshold, t.images,
                t.detections ? static_cast<double>(true_detections) / t.detections : 1.0, true_detections,
                t.detections);
    std::printf(
        "false detections: %ld beside the ball, %ld at objects at rest, %ld at glare spots, %ld elsewhere\n",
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
    std::printf("| all | %d | %.4f | %.2f |\n", all, all ? static_cast<double>(found) / all : 0.0,
                median(errors));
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
        for (const qt::ScoredBox& x : ba) {
            const qt::ScoredBox* best = nullptr;
            int shift = 1 << 30;
            for (const qt::ScoredBox& y : bb) {
                const int d = std::max({std::abs(x.box.x1 - y.box.x1), std::abs(x.box.y1 - y.box.y1),
                                        std::abs(x.box.x2 - y.box.x2), std::abs(x.box.y2 - y.box.y2)});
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
    std::printf(
        "\n%s and %s on %d frames at threshold 0.1: %d frames with a different number of detections; "
        "%d boxes paired, largest box edge difference %d px, largest score difference %.5f\n",
        a.name.c_str(), b.name.c_str(), frames, mismatched, boxes, max_shift, max_score_diff);
}

void evaluate(Engine& engine, const Args& args) {
    Detector detector(engine);
    std::map<double, Tally> whole, window;
    Tally window_empty;
    cv::RNG rng(12345);
    for (int v = 0; v < args.videos + args.no_pitch_videos; ++v) {
        ps::Options o;
        o.seed = HELD_OUT_SEED_BASE + static_cast<std::uint64_t>(v);
        o.pitches = v < args.videos ? 2 : 0;
        const std::vector<Sample> samples = render_video(o);
        std::optional<ps::Ball> last_seen;
        for (const Sample& s : samples) {
            for (double thr : THRESHOLDS)
                whole[thr].add(detector.detect(s.frame, thr), {0, 0}, s.ball, s.distractors);
            // The search window: around the ball in flight, and around where it was last seen after.
            const bool in_flight = s.ball && s.phase == ps::Phase::flight;
            if (!in_flight && !(last_seen && !s.ball)) continue;
            const ps::Ball centre = in_flight ? *s.ball : *last_seen;
            auto spread = [&] {
                return std::clamp(rng.gaussian(PREDICTION_SPREAD_PX), -PREDICTION_CLAMP_PX,
                                  PREDICTION_CLAMP_PX);
            };
            const int px = static_cast<int>(centre.x + spread()), py = static_cast<int>(centre.y + spread());
            const cv::Rect win =
                cv::Rect(px - SEARCH_HALF, py - SEARCH_HALF, 2 * SEARCH_HALF, 2 * SEARCH_HALF) &
                cv::Rect(0, 0, s.frame.cols, s.frame.rows);
            const cv::Mat region = s.frame(win);
            if (in_flight) {
                for (double thr : THRESHOLDS)
                    window[thr].add(detector.detect(region, thr), win.tl(), s.ball, s.distractors);
                last_seen = s.ball;
            } else {
                window_empty.add(detector.detect(region, 0.1), win.tl(), std::nullopt, s.distractors);
            }
        }
    }
    for (double thr : THRESHOLDS) print_tally("Whole 1280 x 720 frames", thr, whole[thr]);
    for (double thr : THRESHOLDS)
        print_tally("720 x 720 search windows around the ball in flight", thr, window[thr]);
    std::printf(
        "\n720 x 720 search windows after the ball is gone, threshold 0.10: %d windows, %ld detections\n",
        window_empty.images, window_empty.detections);
}

void bench(Engine& engine, const cv::Mat& frame, const cv::Mat& window, int iterations) {
    Detector detector(engine);
    for (const auto& [what, img] :
         {std::pair{"whole 1280 x 720 frame", frame}, std::pair{"720 x 720 window", window}}) {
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
        std::printf(
            "%s, %s: median %.2f ms per detection (%.1f per second); of the mean, model %.2f ms, "
            "around the model %.2f ms (%.1f%%)\n",
            engine.name.c_str(), what, med, 1000.0 / med, sum.model / iterations, sum.around / iterations,
            100.0 * sum.around / (sum.around + sum.model));
    }
}

constexpr quorvex::tools::Usage USAGE{
    "quorvex-detector-eval",
    "usage: quorvex-detector-eval MODEL.onnx [--videos N] [--no-pitch-videos N] [--bench-only]\n"
    "                             [--iterations N] [--no-dnn]\n"};

}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return 0;
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto number = [&](int& out) {
            return i + 1 < argc && quorvex::tools::parse_number(argv[++i], out) && out >= 0;
        };
        bool ok = true;
        if (a == "--videos")
            ok = number(args.videos);
        else if (a == "--no-pitch-videos")
            ok = number(args.no_pitch_videos);
        else if (a == "--iterations")
            ok = number(args.bench_iterations) && args.bench_iterations > 0;
        else if (a == "--bench-only")
            args.bench_only = true;
        else if (a == "--no-dnn")
            args.with_dnn = false;
        else if (!quorvex::tools::is_option(a) && args.model.empty())
            args.model = std::string(a);
        else
            ok = false;
        if (!ok) return USAGE.error("bad argument " + std::string(argv[i]));
    }
    if (args.model.empty()) return USAGE.error("give the model");
    try {
        std::vector<std::unique_ptr<Engine>> engines;
        if (qt::HAVE_ONNXRUNTIME) engines.push_back(onnxruntime_engine(args.model));
        if (args.with_dnn || engines.empty()) engines.push_back(dnn_engine(args.model));
        std::printf("model %s loads in", args.model.c_str());
        for (const auto& e : engines) std::printf(" %s", e->name.c_str());
        std::printf("\n");
        cv::setNumThreads(qt::ort_intra_op_threads());  // as many as ONNX Runtime

        ps::Options demo;
        demo.seed = HELD_OUT_SEED_BASE + 999;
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
