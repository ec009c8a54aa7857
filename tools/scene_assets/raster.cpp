// Picture making for the asset generator: noise, the supersampled canvas, our block lettering and
// PNG output. CPU only.
#include "raster.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace quorvex::scene_assets {

namespace {
constexpr double PI = std::numbers::pi;
// Sub-pixel bits of the polygon filler (OpenCV's fixed-point shift).
constexpr int SHIFT = 3;

// Quintic fade 6t^5 - 15t^4 + 10t^3. It maps 0 to 0, 0.5 to 0.5 and 1 to 1, and its first and
// second derivatives are zero at both ends, so the interpolated noise has no visible creases at
// lattice cell borders.
double quintic(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}  // namespace

// Parses "#RRGGBB" or "RRGGBB" into 0..1 channels; any other length throws. For example, "#FF8000"
// gives r 1.0, g 128/255 ≈ 0.502, b 0, with the given alpha kept as is.
Rgba hex(std::string_view s, double alpha) {
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() != 6) throw std::invalid_argument("colour wants six hex digits");
    const auto part = [&](std::size_t i) {
        return std::stoi(std::string(s.substr(i, 2)), nullptr, 16) / 255.0;
    };
    return {part(0), part(2), part(4), alpha};
}

// Straight per-channel linear interpolation, alpha included. t is not clamped: 0 gives a, 1 gives
// b, and values outside 0..1 extrapolate.
Rgba mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Hermite ease between two edges, clamped to 0..1. For example, edges 0 and 1 at x = 0.25 give t =
// 0.25 and 0.0625 * 2.5 = 0.15625.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// --- noise ----------------------------------------------------------------------------------------

double Noise::lattice(int x, int y, int z) const {
    // Hashes the seed and then each coordinate in turn with multiplies, rotations and xor-shifts.
    // The same seed and cell always give the same value, while neighbouring cells get unrelated
    // ones.
    std::uint32_t h = seed_ * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Maps the full 32-bit range onto -1..1: h = 0 gives -1 and h = 4294967295 gives 1.
    return static_cast<double>(h) / 2147483647.5 - 1.0;
}

double Noise::at(double x, double y, double z) const {
    // floor rather than truncation keeps negative inputs in the right cell. x = -0.3 lies in cell
    // -1 with fraction 0.7.
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    // At an exact lattice point every weight is 0, so the result equals that corner's lattice
    // value.
    const double tx = quintic(x - fx), ty = quintic(y - fy), tz = quintic(z - fz);
    double plane[2];
    // Blends the eight cell corners: along x, then y within each of the two z planes, then between
    // the planes along z.
    for (int k = 0; k < 2; ++k) {
        const double a =
            lattice(ix, iy, iz + k) + (lattice(ix + 1, iy, iz + k) - lattice(ix, iy, iz + k)) * tx;
        const double b = lattice(ix, iy + 1, iz + k) +
                         (lattice(ix + 1, iy + 1, iz + k) - lattice(ix, iy + 1, iz + k)) * tx;
        plane[k] = a + (b - a) * ty;
    }
    return plane[0] + (plane[1] - plane[0]) * tz;
}

// The loop runs ceil(octaves) times, and the last octave is weighted by its fractional part.
// octaves = 2.5 gives weights 1, 0.5 and 0.5 * 0.5 = 0.25 at gain 0.5. Dividing by the total
// weight keeps the result inside -1..1; zero or negative octaves return 0.
double Noise::fbm(double x, double y, double z, double octaves, double gain) const {
    double sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const double weight = amplitude * std::min(1.0, octaves - o);
        // Each octave is shifted so that lattice points of different octaves do not line up.
        sum += weight * at(x + o * 17.31, y - o * 9.17, z + o * 5.73);
        total += weight;
        amplitude *= gain;
        x *= 2, y *= 2, z *= 2;
    }
    return total > 0 ? sum / total : 0.0;
}

// The radius makes the circle's circumference exactly `cells` lattice units, and u = 0 and u = 1
// land on the same point, so the left and right edges match. v uses the same scale, so cells are
// about square.
double Noise::wrapped(double u, double v, double cells, double octaves, double gain) const {
    const double radius = cells / (2 * PI);
    return fbm(radius * std::cos(2 * PI * u), radius * std::sin(2 * PI * u), v * cells, octaves, gain);
}

// --- canvas ---------------------------------------------------------------------------------------

Canvas::Canvas(int width, int height, int supersample)
    : width_(width),
      height_(height),
      ss_(supersample),
      premultiplied_(height * supersample, width * supersample, CV_32FC4, cv::Scalar::all(0)) {}

// Masks must have this supersampled size, because paint() walks the mask with the rows and columns
// of the canvas.
cv::Mat Canvas::new_mask() const { return cv::Mat::zeros(premultiplied_.size(), CV_8U); }

namespace {
std::vector<cv::Point> fixed_points(const Contour& c, int ss) {
    std::vector<cv::Point> out;
    out.reserve(c.size());
    const double k = ss * static_cast<double>(1 << SHIFT);
    for (const auto& p : c)
        out.emplace_back(static_cast<int>(std::lround(p.x * k)), static_cast<int>(std::lround(p.y * k)));
    return out;
}
}  // namespace

// Coverage is built in a scratch image and merged at the end, so the even-odd toggling never
// touches what the mask already holds.
void Canvas::fill(cv::Mat& mask, const Shape& shape, std::uint8_t value) const {
    // Even-odd: each contour toggles the pixels inside it, so holes and overlaps of one shape come
    // out as the rule says whatever the contours' directions.
    cv::Mat acc = cv::Mat::zeros(mask.size(), CV_8U);
    for (const auto& contour : shape) {
        cv::Mat one = cv::Mat::zeros(mask.size(), CV_8U);
        std::vector<std::vector<cv::Point>> pts{fixed_points(contour, ss_)};
        cv::fillPoly(one, pts, cv::Scalar(255), cv::LINE_AA, SHIFT);
        cv::Mat inverted;
        // Inside both contours gives 0 (a hole), inside one gives 255, and anti-aliased edges give
        // partial values.
        cv::absdiff(acc, one, inverted);  // |a - b|: a smooth exclusive or of two coverages
        acc = inverted;
    }
    cv::Mat scaled;
    // Scales full coverage to `value`: 255 stays 255, and with value 128 full coverage becomes
    // 128.
    acc.convertTo(scaled, CV_8U, value / 255.0);
    // Taking the maximum means fills only ever raise a mask's coverage, so filling the same area
    // twice does not change it.
    cv::max(mask, scaled, mask);
}

void Canvas::fill_circle(cv::Mat& mask, cv::Point2d centre, double radius, std::uint8_t value) const {
    // The point count grows with the radius: radius 100 gives 200 points, while anything under 24
    // gets the minimum of 48.
    fill(mask, {circle_contour(centre, radius, std::max(48, static_cast<int>(radius * 2)))}, value);
}

// Draws straight into the mask at full coverage; the width is converted to supersampled pixels,
// with a minimum of 1. Width 1.5 at ss 4 draws 6 supersampled pixels thick.
void Canvas::stroke(cv::Mat& mask, const Contour& line, double width, bool closed) const {
    std::vector<std::vector<cv::Point>> pts{fixed_points(line, ss_)};
    cv::polylines(mask, pts, closed, cv::Scalar(255), std::max(1, static_cast<int>(std::lround(width * ss_))),
                  cv::LINE_AA, SHIFT);
}

cv::Mat Canvas::grown(const cv::Mat& mask, double pixels) const {
    // The radius in supersampled pixels, at least 1. Two pixels at ss 4 give r = 8 and a 17 x 17
    // elliptic kernel.
    const int r = std::max(1, static_cast<int>(std::lround(pixels * ss_)));
    cv::Mat out;
    cv::dilate(mask, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
    return out;
}

cv::Mat Canvas::shadow(const cv::Mat& mask, double dx, double dy, double blur) const {
    cv::Mat moved;
    // A pure translation matrix in supersampled units. Areas uncovered by the shift are filled
    // with OpenCV's default constant border of zero.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx * ss_, 0, 1, dy * ss_);
    cv::warpAffine(mask, moved, shift, mask.size());
    // The kernel size must be odd. Blur 1.5 at ss 4 gives 6 * 2 + 1 = 13, and sigma 0 lets OpenCV
    // derive it from the size.
    const int k = std::max(1, static_cast<int>(std::lround(blur * ss_))) * 2 + 1;
    cv::GaussianBlur(moved, moved, cv::Size(k, k), 0);
    return moved;
}

// Source-over compositing in premultiplied BGRA: new = colour * a + old * (1 - a), with a =
// coverage times colour alpha. Mask 128 with an opaque colour gives a ≈ 0.502.
void Canvas::paint(const cv::Mat& mask, const Rgba& colour) {
    for (int y = 0; y < premultiplied_.rows; ++y) {
        auto* dst = premultiplied_.ptr<cv::Vec4f>(y);
        const auto* m = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < premultiplied_.cols; ++x) {
            // Zero coverage is skipped; the blend would leave such pixels unchanged anyway.
            if (m[x] == 0) continue;
            const float a = static_cast<float>(m[x] / 255.0 * colour.a);
            dst[x] = cv::Vec4f(static_cast<float>(colour.b) * a, static_cast<float>(colour.g) * a,
                               static_cast<float>(colour.r) * a, a) +
                     dst[x] * (1.0f - a);
        }
    }
}

void Canvas::paint(const cv::Mat& mask, const cv::Mat& colours) {
    for (int y = 0; y < premultiplied_.rows; ++y) {
        auto* dst = premultiplied_.ptr<cv::Vec4f>(y);
        const auto* m = mask.ptr<std::uint8_t>(y);
        const auto* c = colours.ptr<cv::Vec4f>(y);  // b, g, r, a
        for (int x = 0; x < premultiplied_.cols; ++x) {
            if (m[x] == 0) continue;
            // The colour picture holds straight alpha, so its colour is premultiplied here by
            // coverage times its own alpha.
            const float a = m[x] / 255.0f * c[x][3];
            dst[x] = cv::Vec4f(c[x][0] * a, c[x][1] * a, c[x][2] * a, a) + dst[x] * (1.0f - a);
        }
    }
}

cv::Mat Canvas::vertical_gradient(const Rgba& top, const Rgba& bottom, double y0, double y1) const {
    cv::Mat out(premultiplied_.size(), CV_32FC4);
    for (int y = 0; y < out.rows; ++y) {
        // Supersampled rows are converted to picture rows before the ramp. With y0 = 0 and y1 =
        // 100, picture row 50 gets t = 0.5; rows outside the range take the end colours.
        const double t = std::clamp((y / static_cast<double>(ss_) - y0) / (y1 - y0), 0.0, 1.0);
        const Rgba c = mix(top, bottom, t);
        // The colours are stored straight (not premultiplied) in BGRA order, which is what the
        // second paint() expects.
        out.row(y).setTo(cv::Scalar(c.b, c.g, c.r, c.a));
    }
    return out;
}

cv::Mat Canvas::finish_bgra() const {
    cv::Mat small;
    // Area averaging of the premultiplied values, so fully transparent subsamples add nothing to a
    // pixel's colour.
    cv::resize(premultiplied_, small, cv::Size(width_, height_), 0, 0, cv::INTER_AREA);
    cv::Mat out(height_, width_, CV_8UC4);
    for (int y = 0; y < height_; ++y) {
        const auto* s = small.ptr<cv::Vec4f>(y);
        auto* d = out.ptr<cv::Vec4b>(y);
        for (int x = 0; x < width_; ++x) {
            const float a = std::clamp(s[x][3], 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                d[x][k] = cv::saturate_cast<std::uint8_t>(a > 0 ? s[x][k] / a * 255.0f + 0.5f : 0.0f);
            d[x][3] = cv::saturate_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    return out;
}

// --- lettering ------------------------------------------------------------------------------------

namespace {
// Stroke weight of the lettering, in cap heights.
constexpr double WEIGHT = 0.24;

// One letter's outline in letter units, cap height 1 with the baseline at 0, plus the pen advance
// for the next letter.
struct Glyph {
    std::vector<std::vector<cv::Point2d>> contours;  // letter units, y up
    double advance;
};

// Returns steps + 1 points including both ends, in the order from_deg to to_deg; giving the
// degrees reversed walks the arc backwards.
std::vector<cv::Point2d> arc(cv::Point2d centre, double rx, double ry, double from_deg, double to_deg,
                             int steps) {
    std::vector<cv::Point2d> out;
    for (int i = 0; i <= steps; ++i) {
        const double a = (from_deg + (to_deg - from_deg) * i / steps) * PI / 180.0;
        out.emplace_back(centre.x + rx * std::cos(a), centre.y + ry * std::sin(a));
    }
    return out;
}

// A rounded-square ring: the super-ellipse |x/a|^n + |y/b|^n = 1 and its inner offset.
std::vector<cv::Point2d> super_ellipse(cv::Point2d c, double a, double b, double n, int steps) {
    std::vector<cv::Point2d> out;
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * PI * i / steps;
        const double ct = std::cos(t), st = std::sin(t);
        out.emplace_back(c.x + a * std::copysign(std::pow(std::abs(ct), 2.0 / n), ct),
                         c.y + b * std::copysign(std::pow(std::abs(st), 2.0 / n), st));
    }
    return out;
}

Glyph glyph(char ch) {
    const double t = WEIGHT;
    switch (ch) {
        case 'E': {
            const double w = 0.62, mid = 0.54;
            // A single outline around the stem and three bars, each t thick; the middle bar is
            // centred on height 0.5 and shorter than the others.
            return {{{{0, 0},
                      {w, 0},
                      {w, t},
                      {t, t},
                      {t, 0.5 - t / 2},
                      {mid, 0.5 - t / 2},
                      {mid, 0.5 + t / 2},
                      {t, 0.5 + t / 2},
                      {t, 1 - t},
                      {w, 1 - t},
                      {w, 1},
                      {0, 1}}},
                    w};
        }
        case 'L': {
            const double w = 0.58;
            // Stem and foot, both t thick, as one outline.
            return {{{{0, 0}, {w, 0}, {w, t}, {t, t}, {t, 1}, {0, 1}}}, w};
        }
        case 'M': {
            const double w = 0.94, top = 0.27, notch = 0.40, inner = 0.64, valley = 0.12;
            // One outline: outer legs and a V notch down to `notch`, then back along the inner
            // edges through `inner` and `valley`.
            return {{{{0, 0},
                      {0, 1},
                      {top, 1},
                      {w / 2, notch},
                      {w - top, 1},
                      {w, 1},
                      {w, 0},
                      {w - t, 0},
                      {w - t, inner},
                      {w / 2, valley},
                      {t, inner},
                      {t, 0}}},
                    w};
        }
        case 'O': {
            const double w = 0.86;
            const cv::Point2d c{w / 2, 0.5};
            // The outer ring and a thinner inner one; even-odd filling turns the inner ring into
            // the counter. The inner ring is inset t * 1.05 at the sides and t * 0.92 at top and
            // bottom.
            return {{super_ellipse(c, w / 2, 0.5, 2.6, 72),
                     super_ellipse(c, w / 2 - t * 1.05, 0.5 - t * 0.92, 2.6, 72)},
                    w};
        }
        case 'U': {
            const double w = 0.78, r = w / 2;
            // One closed loop: down the left side and round the outer bowl (angles 180 to 360) to
            // the top right, then back along the inner bowl of radius r - t from 360 to 180.
            std::vector<cv::Point2d> c{{0, 1}};
            for (const auto& p : arc({w / 2, r}, r, r, 180, 360, 24)) c.push_back(p);
            c.push_back({w, 1});
            c.push_back({w - t, 1});
            for (const auto& p : arc({w / 2, r}, r - t, r - t * 0.95, 360, 180, 24)) c.push_back(p);
            c.push_back({t, 1});
            return {{c}, w};
        }
        case 'V': {
            const double w = 0.82, dw = 0.27, half_foot = 0.15;
            // Inner edges parallel to the outer ones meet on the middle line.
            const double s = (w / 2 - dw) / (w / 2 - half_foot);
            return {{{{0, 1},
                      {dw, 1},
                      {w / 2, 1 - s},
                      {w - dw, 1},
                      {w, 1},
                      {w / 2 + half_foot, 0},
                      {w / 2 - half_foot, 0}}},
                    w};
        }
        case 'Z': {
            const double w = 0.70, tz = 0.22, dw = 0.31;
            // One outline: top bar, the diagonal of offset dw, and the bottom bar, each bar tz
            // thick.
            return {{{{0, 1},
                      {w, 1},
                      {w, 1 - tz},
                      {dw, tz},
                      {w, tz},
                      {w, 0},
                      {0, 0},
                      {0, tz},
                      {w - dw, 1 - tz},
                      {0, 1 - tz}}},
                    w};
        }
        default:
            // Only the seven letters above exist; any other character, including lowercase letters
            // and spaces, throws.
            throw std::invalid_argument(std::string("no block letter for '") + ch + "'");
    }
}
}  // namespace

// The pen moves in cap units. Slant shifts each point right by slant times its height, and y is
// flipped because picture y grows downwards.
Lettering letter_word(std::string_view word, cv::Point2d origin, double cap, double tracking, double slant) {
    Lettering out{{}, 0.0};
    double pen = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const Glyph g = glyph(word[i]);
        for (const auto& contour : g.contours) {
            Contour placed;
            for (const auto& p : contour)
                placed.emplace_back(origin.x + (pen + p.x + slant * p.y) * cap, origin.y - p.y * cap);
            out.shape.push_back(std::move(placed));
        }
        // Tracking is added only between letters. "LE" with tracking 0.08 gives 0.58 + 0.08 + 0.62
        // = 1.28, which is 128 px at cap 100.
        pen += g.advance + (i + 1 < word.size() ? tracking : 0.0);
    }
    out.width = pen * cap;
    return out;
}

Lettering letter_word_centred(std::string_view word, double centre_x, double baseline, double cap,
                              double tracking, double slant) {
    // The word is laid out once just to measure it. The slant overhang at cap height (slant * cap,
    // 20 px at slant 0.2 and cap 100) is added, since `width` leaves it out.
    const double width = letter_word(word, {0, 0}, cap, tracking, 0.0).width + slant * cap;
    return letter_word(word, {centre_x - width / 2, baseline}, cap, tracking, slant);
}

// --- figures --------------------------------------------------------------------------------------

Contour circle_contour(cv::Point2d centre, double radius, int points) {
    Contour c;
    // Evenly spaced points with no repeated end point; the filler closes the polygon.
    for (int i = 0; i < points; ++i) {
        const double a = 2 * PI * i / points;
        c.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return c;
}

Contour star_contour(cv::Point2d centre, double outer, double inner, double turn_degrees) {
    Contour c;
    // Ten points alternating tip and notch, 36 degrees apart. With picture y down, the -90 degree
    // default puts the first tip straight above the centre.
    for (int i = 0; i < 10; ++i) {
        const double a = (turn_degrees + 36.0 * i) * PI / 180.0;
        const double r = i % 2 == 0 ? outer : inner;
        c.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return c;
}

Contour rounded_rect_contour(cv::Rect2d box, double radius, int points_per_corner) {
    Contour c;
    // The corner arc centres in the order top-right, bottom-right, bottom-left, top-left. Each arc
    // covers the next 90 degrees, so the straight sides join one arc's end to the next arc's
    // start.
    const cv::Point2d centres[4] = {{box.x + box.width - radius, box.y + radius},
                                    {box.x + box.width - radius, box.y + box.height - radius},
                                    {box.x + radius, box.y + box.height - radius},
                                    {box.x + radius, box.y + radius}};
    for (int k = 0; k < 4; ++k)
        for (const auto& p : arc(centres[k], radius, radius, -90.0 + 90.0 * k, 90.0 * k, points_per_corner))
            c.push_back(p);
    return c;
}

// --- files ----------------------------------------------------------------------------------------

std::vector<std::uint8_t> encode_png(const cv::Mat& picture) {
    std::vector<std::uint8_t> bytes;
    // Level 9 is the strongest zlib compression. PNG is lossless, so this affects only file size
    // and time.
    if (!cv::imencode(".png", picture, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
        throw std::runtime_error("cannot encode a PNG picture");
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Written beside the target and renamed, so that a reader never sees half a file.
    const auto partial = std::filesystem::path(path.string() + ".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    // Replaces any existing file at the target.
    std::filesystem::rename(partial, path);
}

}  // namespace quorvex::scene_assets
