// INTERNAL to the scene asset generator. Picture making: a seeded 3D value noise, a supersampled
// canvas that builds pictures from coverage masks (filled polygons, circles, outlines, shadows), our
// own block lettering, and PNG encoding. Pure CPU work with OpenCV; knows nothing of the engine.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quorvex::scene_assets {

// A colour with components 0..1 (straight alpha).
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
Rgba hex(std::string_view rrggbb, double alpha = 1.0);
Rgba mix(const Rgba& a, const Rgba& b, double t);

double smoothstep(double edge0, double edge1, double x);

// Smooth value noise in 3D, values in -1..1; fbm sums octaves (each twice the frequency, `gain`
// the amplitude) and stays within -1..1. A fractional octave count fades the last octave in, so
// that a count that changes across a picture leaves no seams. Sampling on a circle of x-y gives a
// seamless wrap.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}
    double at(double x, double y, double z = 0.0) const;
    double fbm(double x, double y, double z, double octaves, double gain = 0.5) const;
    // Noise over a picture that wraps left to right: u in 0..1 around, v down the picture, both
    // scaled by `cells` (lattice cells around the wrap).
    double wrapped(double u, double v, double cells, double octaves, double gain = 0.5) const;

private:
    double lattice(int x, int y, int z) const;
    std::uint32_t seed_;
};

// A polygon in picture pixels (x to the right, y down).
using Contour = std::vector<cv::Point2d>;
using Shape = std::vector<Contour>;  // filled with the even-odd rule: inner contours cut holes

// A picture of w x h pixels drawn at `supersample` times that size and filtered down at the end.
// Coordinates are always in final picture pixels.
class Canvas {
public:
    Canvas(int width, int height, int supersample = 4);

    int width() const { return width_; }
    int height() const { return height_; }

    // Coverage masks (8-bit, supersampled) to build shapes with.
    cv::Mat new_mask() const;
    void fill(cv::Mat& mask, const Shape& shape, std::uint8_t value = 255) const;
    void fill_circle(cv::Mat& mask, cv::Point2d centre, double radius, std::uint8_t value = 255) const;
    void stroke(cv::Mat& mask, const Contour& line, double width, bool closed) const;
    // The mask grown by `pixels` (an outline when the original is painted over it).
    cv::Mat grown(const cv::Mat& mask, double pixels) const;
    // The mask moved by (dx, dy) and blurred by `blur` pixels (a soft shadow).
    cv::Mat shadow(const cv::Mat& mask, double dx, double dy, double blur) const;

    // Paints a colour (or a per-pixel colour picture of the supersampled size, CV_32FC4 straight
    // alpha) through a mask over what is there.
    void paint(const cv::Mat& mask, const Rgba& colour);
    void paint(const cv::Mat& mask, const cv::Mat& colours);
    // A vertical gradient from `top` to `bottom` between the picture rows y0 and y1, as a
    // per-pixel colour picture for paint().
    cv::Mat vertical_gradient(const Rgba& top, const Rgba& bottom, double y0, double y1) const;

    // The finished picture, 8-bit BGRA (alpha kept) or BGR.
    cv::Mat finish_bgra() const;

private:
    int width_, height_, ss_;
    cv::Mat premultiplied_;  // CV_32FC4, supersampled
};

// Our block lettering, for the logos: bold geometric capitals of cap height 1 on a baseline at 0,
// y up. Letters: E L M O U V Z. `slant` shears them to the right (0.2: a sporty italic).
struct Lettering {
    Shape shape;   // in picture pixels once placed
    double width;  // of the laid-out word, picture pixels
};
// Lays out `word` with its baseline's left end at `origin`, cap height `cap` pixels, `tracking`
// (extra space between letters, in cap heights).
Lettering letter_word(std::string_view word, cv::Point2d origin, double cap, double tracking = 0.08,
                      double slant = 0.0);
// The same word centred on x = centre_x.
Lettering letter_word_centred(std::string_view word, double centre_x, double baseline, double cap,
                              double tracking = 0.08, double slant = 0.0);

// Contours of simple figures in picture pixels.
Contour circle_contour(cv::Point2d centre, double radius, int points = 96);
Contour star_contour(cv::Point2d centre, double outer, double inner, double turn_degrees = -90.0);
Contour rounded_rect_contour(cv::Rect2d box, double radius, int points_per_corner = 16);

// PNG bytes of an 8-bit BGR or BGRA picture; writes them when a path is given. Throws
// std::runtime_error when encoding or writing fails.
std::vector<std::uint8_t> encode_png(const cv::Mat& picture);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// An 8-bit BGR picture from a colour function over pixel centres, colours 0..1 (clamped).
template <class F>
cv::Mat render_pixels(int width, int height, F&& colour_at) {
    cv::Mat out(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour_at(x, y);
            row[x] = cv::Vec3b(cv::saturate_cast<std::uint8_t>(c.b * 255.0 + 0.5),
                               cv::saturate_cast<std::uint8_t>(c.g * 255.0 + 0.5),
                               cv::saturate_cast<std::uint8_t>(c.r * 255.0 + 0.5));
        }
    }
    return out;
}

}  // namespace quorvex::scene_assets
