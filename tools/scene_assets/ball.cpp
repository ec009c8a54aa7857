// The softball "bola.glb": a smooth sphere with an optic-yellow leather picture and the red double
// stitching along the classic two-lobe seam, painted texel by texel from the seam curve in 3D (so
// the picture keeps its shape at the poles of the longitude-latitude mapping).
#include "glb.hpp"
#include "raster.hpp"
#include "scene_assets.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvex::scene_assets {

namespace {
constexpr double PI = std::numbers::pi;

// Picture: longitude across, latitude down; painted at twice the size and filtered down.
constexpr int PICTURE_WIDTH = 512;
constexpr int PICTURE_HEIGHT = 256;
constexpr int PAINT_FACTOR = 2;
// Mesh.
constexpr int SEGMENTS = 48;
constexpr int RINGS = 24;

// Seam curve on the unit sphere: (a cos t + b cos 3t, a sin t - b sin 3t, 2 sqrt(ab) sin 2t), a + b = 1.
constexpr double SEAM_LOBE = 0.3;  // b: how far the two lobes reach round the ball
constexpr int SEAM_SAMPLES = 1440;
constexpr int COARSE_STEP = 16;
// Stitching, millimetres on the ball.
constexpr double STITCH_SPACING = 4.6;
constexpr double STITCH_INNER = 0.9;  // from the seam line to a stitch's inner end
constexpr double STITCH_OUTER = 3.7;  // ... to its outer end
constexpr double STITCH_LEAN = 1.5;   // how far the outer end runs ahead along the seam
constexpr double THREAD_HALF_WIDTH = 0.62;
constexpr double GROOVE_HALF_WIDTH = 0.55;
constexpr double NEAR_SEAM = 6.0;  // beyond this no seam detail is looked for

const Rgba kLeather{0.86, 0.91, 0.11};
const Rgba kGroove{0.60, 0.64, 0.07};
const Rgba kThread{0.80, 0.07, 0.09};
const Rgba kThreadShade{0.46, 0.03, 0.05};

struct Seam {
    std::vector<cv::Vec3d> points;    // on the ball, millimetres
    std::vector<cv::Vec3d> tangents;  // unit
    std::vector<double> along;        // arc length from the first point, millimetres
    double length = 0;
};

Seam make_seam(double radius_mm) {
    Seam s;
    const double a = 1.0 - SEAM_LOBE, b = SEAM_LOBE, c = 2.0 * std::sqrt(a * b);
    for (int i = 0; i < SEAM_SAMPLES; ++i) {
        const double t = 2 * PI * i / SEAM_SAMPLES;
        // The curve's own z axis becomes the ball's vertical axis.
        const cv::Vec3d p(a * std::cos(t) + b * std::cos(3 * t), c * std::sin(2 * t),
                          a * std::sin(t) - b * std::sin(3 * t));
        s.points.push_back(p * (radius_mm / cv::norm(p)));
    }
    for (int i = 0; i < SEAM_SAMPLES; ++i) {
        const cv::Vec3d d =
            s.points[(i + 1) % SEAM_SAMPLES] - s.points[(i + SEAM_SAMPLES - 1) % SEAM_SAMPLES];
        s.tangents.push_back(d / cv::norm(d));
        s.along.push_back(s.length);
        s.length += cv::norm(s.points[(i + 1) % SEAM_SAMPLES] - s.points[i]);
    }
    return s;
}

double segment_distance(cv::Point2d p, cv::Point2d a, cv::Point2d b) {
    const cv::Point2d ab = b - a;
    const double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
    const cv::Point2d q = a + ab * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Colour of the ball at a point on it (millimetres).
Rgba ball_colour(const cv::Vec3d& p, const Seam& seam, const Noise& noise, double texel_mm) {
    // Pebbled leather: fine grain and faint broad blotches.
    const cv::Vec3d q = p * (1.0 / 0.7);
    const double grain =
        0.035 * noise.at(q[0], q[1], q[2]) + 0.02 * noise.fbm(p[0] / 9, p[1] / 9, p[2] / 9, 3);
    Rgba c{kLeather.r * (1 + grain), kLeather.g * (1 + grain), kLeather.b * (1 + grain)};

    // Nearest seam sample: coarse, then fine around the best coarse one.
    int best = 0;
    double best_d2 = 1e30;
    for (int i = 0; i < SEAM_SAMPLES; i += COARSE_STEP) {
        const double d2 = cv::norm(p - seam.points[i], cv::NORM_L2SQR);
        if (d2 < best_d2) best_d2 = d2, best = i;
    }
    if (best_d2 > NEAR_SEAM * NEAR_SEAM * 4) return c;
    const int centre = best;
    for (int k = -COARSE_STEP; k <= COARSE_STEP; ++k) {
        const int i = (centre + k + SEAM_SAMPLES) % SEAM_SAMPLES;
        const double d2 = cv::norm(p - seam.points[i], cv::NORM_L2SQR);
        if (d2 < best_d2) best_d2 = d2, best = i;
    }
    if (best_d2 > NEAR_SEAM * NEAR_SEAM) return c;

    // Seam frame at that sample: along the seam, and across it on the ball's surface.
    const cv::Vec3d& s0 = seam.points[best];
    const cv::Vec3d& along_dir = seam.tangents[best];
    const cv::Vec3d across_dir = cv::normalize(s0.cross(along_dir));
    const cv::Vec3d rel = p - s0;
    const double s = seam.along[best] + rel.dot(along_dir);
    const double d = rel.dot(across_dir);
    const double aa = texel_mm * 0.75;

    // The groove the two leather covers meet in.
    const double groove = smoothstep(GROOVE_HALF_WIDTH + aa, GROOVE_HALF_WIDTH - aa, std::abs(d));
    const double dip = 0.12 * smoothstep(2.2, 0.4, std::abs(d));  // the leather turning into it
    c = mix(Rgba{c.r * (1 - dip), c.g * (1 - dip), c.b * (1 - dip)}, kGroove, groove);

    // Stitches: slanted threads on both sides, leaning the same way (a row of chevrons).
    const double spacing = seam.length / std::round(seam.length / STITCH_SPACING);
    const double k0 = std::floor(s / spacing);
    double nearest = 1e9;
    for (int dk = -1; dk <= 1; ++dk) {
        double start = (k0 + dk) * spacing;
        double rel_s = s - start;
        // The seam is a loop: measure along it the short way round.
        if (rel_s > seam.length / 2) rel_s -= seam.length;
        if (rel_s < -seam.length / 2) rel_s += seam.length;
        for (double side : {-1.0, 1.0}) {
            const double dist =
                segment_distance({rel_s, d}, {0, side * STITCH_INNER}, {STITCH_LEAN, side * STITCH_OUTER});
            nearest = std::min(nearest, dist);
        }
    }
    const double thread = smoothstep(THREAD_HALF_WIDTH + aa, THREAD_HALF_WIDTH - aa, nearest);
    if (thread > 0) {
        const double round_off = std::clamp(nearest / THREAD_HALF_WIDTH, 0.0, 1.0);
        c = mix(c, mix(kThread, kThreadShade, round_off * round_off), thread);
    }
    return c;
}

cv::Mat ball_picture() {
    const double radius_mm = BALL_RADIUS * 1000.0;
    const Seam seam = make_seam(radius_mm);
    const Noise noise(7);
    const int w = PICTURE_WIDTH * PAINT_FACTOR, h = PICTURE_HEIGHT * PAINT_FACTOR;
    const double texel_mm = 2 * PI * radius_mm / w;
    const cv::Mat big = render_pixels(w, h, [&](int x, int y) {
        const double lon = 2 * PI * (x + 0.5) / w;
        const double lat = PI / 2 - PI * (y + 0.5) / h;
        const cv::Vec3d p(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
        return ball_colour(p * radius_mm, seam, noise, texel_mm);
    });
    cv::Mat out;
    cv::resize(big, out, cv::Size(PICTURE_WIDTH, PICTURE_HEIGHT), 0, 0, cv::INTER_AREA);
    return out;
}
}  // namespace

void write_ball(const std::filesystem::path& out_dir) {
    Part ball{"Bola", {}, 0};
    add_sphere(ball.mesh, BALL_RADIUS, SEGMENTS, RINGS);
    write_glb(out_dir / "bola.glb", "Pelota",
              {Material{"cuero", glm::vec4(1.0f), encode_png(ball_picture())}}, {ball});
}

}  // namespace quorvex::scene_assets
