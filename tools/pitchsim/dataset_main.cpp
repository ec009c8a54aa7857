// quorvex-pitchsim-dataset: training patches for the ball detector, cut from synthetic pitch videos.
//
// Each chosen frame is turned into the picture the model sees, made the way the tracker makes it:
// the image (a whole 1280 x 720 frame, or a search window of at most 720 x 720 around where the ball
// is expected) at the top-left corner of a black square of side max(h, w), resized bilinearly to
// 640 x 640. Square patches are cut from that picture: around the ball, at random, and at the
// things that are not the ball (objects at rest, glare, the pitcher, the black border).
//
// Output folder: patches.u8 (N x P x P x 3 bytes, RGB), labels.f32 (N x 3 floats: the ball's centre
// x, y and radius in patch pixels, or -1 -1 -1 when the patch holds no ball) and meta.json.
// Training video v of dataset seed S has the seed 1000000 + 100000 S + v (S from 0 to 9), apart from
// the seeds of the tests and demos (below 1000000) and of the held-out set (2000000 up).
// The output depends only on the arguments, not on the number of threads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "quorvex/pitchsim/pitchsim.hpp"
#include "quorvex/tools/usage.hpp"

namespace {

namespace ps = quorvex::pitchsim;

constexpr std::uint64_t TRAIN_SEED_BASE = 1'000'000;
constexpr std::uint64_t SEEDS_PER_DATASET = 100'000;
constexpr std::uint64_t MAX_DATASET_SEED = 9;
constexpr int MODEL_SIDE = 640;
constexpr int SEARCH_HALF = 360;
constexpr int BALL_MARGIN = 20;  // a positive patch keeps the ball's centre this far inside
constexpr int STREAM_QUALITY = 90;
constexpr float BALL_HUE = 30.0f,
                BALL_HUE_SPREAD = 8.0f;  // OpenCV hue (degrees / 2) of the ball's yellow       // the AVI
                                         // writer's JPEG quality, applied to half the frames
// Which frames of a video are used, by phase.
constexpr double TAKE_FLIGHT = 1.0, TAKE_WINDUP = 0.2, TAKE_HIDDEN = 0.15;
constexpr double TAKE_INTEREST = 0.5;  // chance of a patch at each distractor and at the pitcher
// Search windows: around the ball in flight (and now and then elsewhere), off by the prediction error.
constexpr double WINDOW_OTHER_PHASE = 0.25, WINDOW_SPREAD_PX = 25.0, WINDOW_FAR_OFF = 0.1,
                 WINDOW_FAR_PX = 300.0;

struct Patch {
    std::vector<unsigned char> rgb;
    float label[3];
};

// The picture the model sees for `img`, and the factor from image to model pixels.
cv::Mat model_view(const cv::Mat& img, double& factor) {
    const int side = std::max(img.rows, img.cols);
    cv::Mat canvas(side, side, CV_8UC3, cv::Scalar::all(0));
    img.copyTo(canvas(cv::Rect(0, 0, img.cols, img.rows)));
    cv::Mat view;
    cv::resize(canvas, view, cv::Size(MODEL_SIDE, MODEL_SIDE), 0, 0, cv::INTER_LINEAR);
    factor = MODEL_SIDE / static_cast<double>(side);
    return view;
}

class VideoPatches {
public:
    VideoPatches(std::uint64_t video_seed, int patch)
        : video_seed_(video_seed), rng_(video_seed), patch_(patch) {}

    std::vector<Patch> make() {
        ps::Options o;
        o.seed = video_seed_;
        o.pitches = rng_.uniform(0.0, 1.0) < 0.15 ? 0 : rng_.uniform(1, 3);
        o.extra_variety = rng_.uniform(0.0, 1.0) < 0.5;
        o.distractors_clear_of_windup = rng_.uniform(0.0, 1.0) < 0.3;
        const ps::PitchVideo video(o);
        const auto& truth = video.truth();
        std::vector<cv::Point2d> interest;  // things that are not the ball
        for (const auto& d : truth.distractors) interest.emplace_back(d.x, d.y);
        std::optional<ps::Ball> last_seen;
        for (int i = 0; i < video.frame_count(); ++i) {
            const auto& f = truth.frames[static_cast<std::size_t>(i)];
            if (f.ball) last_seen = f.ball;
            const double take = f.phase == ps::Phase::flight ? TAKE_FLIGHT
                                : f.ball                     ? TAKE_WINDUP
                                                             : TAKE_HIDDEN;
            if (rng_.uniform(0.0, 1.0) >= take) continue;
            cv::Mat frame = video.frame(i);
            if (rng_.uniform(0.0, 1.0) < 0.5) {
                std::vector<unsigned char> jpeg;
                cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, STREAM_QUALITY});
                frame = cv::imdecode(jpeg, cv::IMREAD_COLOR);
            }
            // The pitcher's hand and body are things the model must learn to pass over.
            std::vector<cv::Point2d> here = interest;
            here.emplace_back(truth.marks.windup_x + rng_.uniform(-60.0, 60.0),
                              truth.marks.windup_y + rng_.uniform(-80.0, 120.0));
            cut(frame, cv::Point(0, 0), f.ball, here);
            const bool window = f.phase == ps::Phase::flight || rng_.uniform(0.0, 1.0) < WINDOW_OTHER_PHASE;
            if (window) {
                cv::Point2d aim = last_seen ? cv::Point2d(last_seen->x, last_seen->y)
                                            : cv::Point2d(rng_.uniform(0, ps::FRAME_WIDTH),
                                                          rng_.uniform(0, ps::FRAME_HEIGHT));
                if (rng_.uniform(0.0, 1.0) < WINDOW_FAR_OFF) {
                    aim += cv::Point2d(rng_.uniform(-WINDOW_FAR_PX, WINDOW_FAR_PX),
                                       rng_.uniform(-WINDOW_FAR_PX, WINDOW_FAR_PX));
                } else {
                    aim += cv::Point2d(rng_.gaussian(WINDOW_SPREAD_PX), rng_.gaussian(WINDOW_SPREAD_PX));
                }
                const int px = static_cast<int>(aim.x), py = static_cast<int>(aim.y);
                const cv::Rect win =
                    cv::Rect(px - SEARCH_HALF, py - SEARCH_HALF, 2 * SEARCH_HALF, 2 * SEARCH_HALF) &
                    cv::Rect(0, 0, frame.cols, frame.rows);
                if (win.width > 0 && win.height > 0) cut(frame(win), win.tl(), f.ball, here);
            }
        }
        return std::move(out_);
    }

private:
    // Cuts the patches of one image (a frame, or a region of one whose corner is `corner`).
    void cut(const cv::Mat& img, cv::Point corner, const std::optional<ps::Ball>& ball,
             const std::vector<cv::Point2d>& interest) {
        double factor = 1;
        const cv::Mat view = model_view(img, factor);
        const cv::Rect content(0, 0, static_cast<int>(img.cols * factor),
                               static_cast<int>(img.rows * factor));
        std::optional<ps::Ball> b;
        if (ball) {
            const ps::Ball m{(ball->x - corner.x) * factor, (ball->y - corner.y) * factor,
                             ball->radius * factor};
            if (m.x >= 0 && m.y >= 0 && m.x < content.width && m.y < content.height) b = m;
        }
        const int max_corner = MODEL_SIDE - patch_;
        if (b) {  // the ball somewhere inside the patch, away from its edges
            const int x = std::clamp(static_cast<int>(b->x - rng_.uniform(BALL_MARGIN, patch_ - BALL_MARGIN)),
                                     0, max_corner);
            const int y = std::clamp(static_cast<int>(b->y - rng_.uniform(BALL_MARGIN, patch_ - BALL_MARGIN)),
                                     0, max_corner);
            store(view, {x, y}, b);
        }
        // Anywhere in the picture, the black part included.
        store(view, {rng_.uniform(0, max_corner + 1), rng_.uniform(0, max_corner + 1)}, b);
        // At the most ball-coloured spot away from the ball: the hardest background of this picture.
        if (const auto spot = most_ball_like(view, content, b)) {
            const int x = std::clamp(spot->x - rng_.uniform(8, patch_ - 8), 0, max_corner);
            const int y = std::clamp(spot->y - rng_.uniform(8, patch_ - 8), 0, max_corner);
            store(view, {x, y}, b);
        }
        // At the things that are not the ball: each object at rest, glare spot and the pitcher, now
        // and then.
        for (const cv::Point2d& p : interest) {
            if (rng_.uniform(0.0, 1.0) >= TAKE_INTEREST) continue;
            const cv::Point2d m((p.x - corner.x) * factor, (p.y - corner.y) * factor);
            if (!content.contains(cv::Point(static_cast<int>(m.x), static_cast<int>(m.y)))) continue;
            const int x = std::clamp(static_cast<int>(m.x - rng_.uniform(8, patch_ - 8)), 0, max_corner);
            const int y = std::clamp(static_cast<int>(m.y - rng_.uniform(8, patch_ - 8)), 0, max_corner);
            store(view, {x, y}, b);
        }
    }

    // The pixel of the picture's content whose colour is nearest the ball's yellow (bright,
    // saturated, hue near 60 degrees), lightly smoothed, more than three radii from the ball.
    static std::optional<cv::Point> most_ball_like(const cv::Mat& view, const cv::Rect& content,
                                                   const std::optional<ps::Ball>& ball) {
        cv::Mat hsv;
        cv::cvtColor(view(content), hsv, cv::COLOR_BGR2HSV);
        cv::Mat score(hsv.size(), CV_32F);
        for (int y = 0; y < hsv.rows; ++y)
            for (int x = 0; x < hsv.cols; ++x) {
                const cv::Vec3b c = hsv.at<cv::Vec3b>(y, x);
                const float dh = (c[0] - BALL_HUE) / BALL_HUE_SPREAD;
                score.at<float>(y, x) = c[1] / 255.0f * c[2] / 255.0f * std::exp(-dh * dh);
            }
        cv::GaussianBlur(score, score, cv::Size(0, 0), 1.5);
        if (ball)
            cv::circle(score, cv::Point(static_cast<int>(ball->x), static_cast<int>(ball->y)),
                       static_cast<int>(3 * ball->radius) + 6, cv::Scalar(0), cv::FILLED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(score, nullptr, &best, nullptr, &at);
        if (best <= 0) return std::nullopt;
        return at;
    }

    void store(const cv::Mat& view, cv::Point at, const std::optional<ps::Ball>& ball) {
        Patch p;
        cv::Mat rgb;
        cv::cvtColor(view(cv::Rect(at.x, at.y, patch_, patch_)), rgb, cv::COLOR_BGR2RGB);
        p.rgb.assign(rgb.data, rgb.data + rgb.total() * 3);
        p.label[0] = p.label[1] = p.label[2] = -1;
        if (ball) {
            const double x = ball->x - at.x, y = ball->y - at.y;
            if (x >= 0 && y >= 0 && x < patch_ && y < patch_) {
                p.label[0] = static_cast<float>(x);
                p.label[1] = static_cast<float>(y);
                p.label[2] = static_cast<float>(ball->radius);
            }
        }
        out_.push_back(std::move(p));
    }

    std::uint64_t video_seed_;
    cv::RNG rng_;
    int patch_;
    std::vector<Patch> out_;
};

constexpr quorvex::tools::Usage USAGE{
    "quorvex-pitchsim-dataset",
    "usage: quorvex-pitchsim-dataset OUT_DIR [--seed S] [--videos V] [--patch P] [--threads T]\n"
    "  --seed S     dataset seed, 0 to 9 (default 1): videos use seeds from 1000000 + 100000 S\n"
    "  --videos V   videos to cut patches from (default 300)\n"
    "  --patch P    patch side in model pixels (default 96)\n"
    "  --threads T  worker threads (default 4); the output does not depend on it\n"};

}  // namespace

int main(int argc, char** argv) {
    using quorvex::tools::parse_number;
    if (USAGE.asked_for(argc, argv)) return 0;
    std::string out_dir;
    std::uint64_t seed = 1;
    int videos = 300, patch = 96, threads = 4;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        bool ok = true;
        if (a == "--seed")
            ok = i + 1 < argc && parse_number(argv[++i], seed) && seed <= MAX_DATASET_SEED;
        else if (a == "--videos")
            ok = i + 1 < argc && parse_number(argv[++i], videos) && videos > 0 &&
                 videos <= static_cast<int>(SEEDS_PER_DATASET);
        else if (a == "--patch")
            ok = i + 1 < argc && parse_number(argv[++i], patch) && patch >= 2 * BALL_MARGIN + 8 &&
                 patch <= MODEL_SIDE;
        else if (a == "--threads")
            ok = i + 1 < argc && parse_number(argv[++i], threads) && threads > 0;
        else if (!quorvex::tools::is_option(a) && out_dir.empty())
            out_dir = std::string(a);
        else
            ok = false;
        if (!ok) return USAGE.error("bad argument " + std::string(argv[i]));
    }
    if (out_dir.empty()) return USAGE.error("give the folder to write into");
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    std::ofstream pixels(std::filesystem::path(out_dir) / "patches.u8", std::ios::binary);
    std::ofstream labels(std::filesystem::path(out_dir) / "labels.f32", std::ios::binary);
    if (!pixels || !labels) {
        std::fprintf(stderr, "quorvex-pitchsim-dataset: cannot write into %s\n", out_dir.c_str());
        return 1;
    }
    long count = 0, with_ball = 0;
    // Videos are made in parallel and written in their order.
    for (int first = 0; first < videos; first += threads) {
        std::vector<std::future<std::vector<Patch>>> jobs;
        for (int v = first; v < std::min(videos, first + threads); ++v)
            jobs.push_back(std::async(std::launch::async, [=] {
                return VideoPatches(
                           TRAIN_SEED_BASE + seed * SEEDS_PER_DATASET + static_cast<std::uint64_t>(v), patch)
                    .make();
            }));
        for (auto& job : jobs)
            for (const Patch& p : job.get()) {
                pixels.write(reinterpret_cast<const char*>(p.rgb.data()),
                             static_cast<std::streamsize>(p.rgb.size()));
                labels.write(reinterpret_cast<const char*>(p.label), sizeof p.label);
                ++count;
                with_ball += p.label[2] > 0;
            }
        std::fprintf(stderr, "\rquorvex-pitchsim-dataset: %d of %d videos, %ld patches",
                     std::min(videos, first + threads), videos, count);
    }
    std::fprintf(stderr, "\n");
    std::ofstream meta(std::filesystem::path(out_dir) / "meta.json");
    meta << nlohmann::ordered_json{{"patches", count},
                                   {"with_ball", with_ball},
                                   {"patch", patch},
                                   {"seed", seed},
                                   {"videos", videos}}
                .dump(4)
         << '\n';
    if (!pixels || !labels || !meta) {
        std::fprintf(stderr, "quorvex-pitchsim-dataset: writing into %s failed\n", out_dir.c_str());
        return 1;
    }
    return 0;
}
