// The two logos, drawn as vector shapes on a supersampled canvas:
//   "logo ulvo.png"  the default fence logo: a round league badge (gold-rimmed navy ring with stars,
//                    a softball, a red ribbon with "ULVO" in our block lettering), seen 2.5 m wide on
//                    the dark green fence from the whole field.
//   "zelmo.png"      the header logo of the operator panels, shown about 40 pixels square: a dark
//                    rounded tile with a bamboo-green "Z" monogram, the ball it sends away, and the
//                    name "ZELMO" beneath.
#include "raster.hpp"
#include "scene_assets.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>

namespace quorvex::scene_assets {

namespace {
constexpr double PI = std::numbers::pi;
constexpr int LOGO_SIZE = 512;

// A softball seen from the front: shaded yellow disc with two red seam arcs and their stitches.
void paint_ball(Canvas& pic, cv::Point2d centre, double radius, const Rgba& outline, double outline_width) {
    cv::Mat ball = pic.new_mask();
    pic.fill_circle(ball, centre, radius);
    if (outline_width > 0) pic.paint(pic.grown(ball, outline_width), outline);
    pic.paint(ball,
              pic.vertical_gradient(hex("#E6F25A"), hex("#B9CC12"), centre.y - radius, centre.y + radius));
    for (double side : {-1.0, 1.0}) {
        // Each seam is an arc of a larger circle whose centre lies outside the ball.
        const cv::Point2d c{centre.x + side * radius * 1.55, centre.y};
        const double r = radius * 1.2;
        Contour arc;
        for (int i = 0; i <= 48; ++i) {
            const double a = PI + (side < 0 ? PI : 0) + (i / 48.0 - 0.5) * 1.5;
            arc.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
        }
        cv::Mat seam = pic.new_mask();
        pic.stroke(seam, arc, radius * 0.05, false);
        for (int i = 2; i <= 46; i += 4) {  // stitches across the seam
            const cv::Point2d p = arc[static_cast<std::size_t>(i)];
            const cv::Point2d n = (p - c) * (1.0 / r);
            const cv::Point2d t{-n.y, n.x};
            const double s = radius * 0.09;
            pic.stroke(seam, {p - n * s - t * s * 0.5, p + n * s + t * s * 0.5}, radius * 0.035, false);
        }
        cv::min(seam, ball, seam);
        pic.paint(seam, hex("#C8102E"));
    }
}

cv::Mat ulvo_logo() {
    Canvas pic(LOGO_SIZE, LOGO_SIZE);
    const cv::Point2d c{256, 256};
    const Rgba gold = hex("#F2B705"), navy = hex("#0C2340"), white = hex("#FFFFFF");

    cv::Mat badge = pic.new_mask();
    pic.fill_circle(badge, c, 246);
    pic.paint(pic.shadow(badge, 0, 5, 8), Rgba{0, 0, 0, 0.35});
    pic.paint(badge, gold);
    cv::Mat ring = pic.new_mask();
    pic.fill_circle(ring, c, 238);
    pic.paint(ring, navy);
    cv::Mat rim = pic.new_mask();
    pic.fill_circle(rim, c, 196);
    pic.paint(rim, gold);
    cv::Mat field = pic.new_mask();
    pic.fill_circle(field, c, 190);
    pic.paint(field, pic.vertical_gradient(hex("#2458A8"), hex("#0F2B5B"), 66, 446));

    // Stars round the ring: five over the top, three under the bottom.
    cv::Mat stars = pic.new_mask();
    for (int i = 0; i < 5; ++i) {
        const double a = (-150.0 + 30.0 * i) * PI / 180.0;
        pic.fill(stars, {star_contour(c + cv::Point2d(std::cos(a), std::sin(a)) * 217, 13, 5.5)});
    }
    for (int i = 0; i < 3; ++i) {
        const double a = (60.0 + 30.0 * i) * PI / 180.0;
        pic.fill(stars, {star_contour(c + cv::Point2d(std::cos(a), std::sin(a)) * 217, 11, 4.5)});
    }
    pic.paint(stars, gold);

    paint_ball(pic, {256, 188}, 92, navy, 5);

    // Ribbon: the tails fold behind the band, lower and darker, with a notch at their ends.
    const double top = 262, bottom = 356, drop = 16;
    cv::Mat tails = pic.new_mask();
    for (double side : {-1.0, 1.0}) {
        const double inner = 256 + side * 190, outer = 256 + side * 252, notch = 256 + side * 230;
        pic.fill(tails, {{{inner, top + drop},
                          {outer, top + drop},
                          {notch, (top + bottom) / 2 + drop},
                          {outer, bottom + drop},
                          {inner, bottom + drop}}});
    }
    pic.paint(pic.shadow(tails, 0, 3, 4), Rgba{0, 0, 0, 0.3});
    pic.paint(tails, hex("#8E0B20"));
    cv::Mat folds = pic.new_mask();
    for (double side : {-1.0, 1.0})
        pic.fill(
            folds,
            {{{256 + side * 214, bottom}, {256 + side * 190, bottom + drop}, {256 + side * 190, bottom}}});
    pic.paint(folds, hex("#5E0714"));
    cv::Mat band = pic.new_mask();
    pic.fill(band, {{{42, top}, {470, top}, {470, bottom}, {42, bottom}}});
    pic.paint(pic.shadow(band, 0, 4, 6), Rgba{0, 0, 0, 0.35});
    pic.paint(band, pic.vertical_gradient(hex("#E0213F"), hex("#A50D26"), top, bottom));
    cv::Mat edges = pic.new_mask();
    pic.stroke(edges, {{42, top + 7}, {470, top + 7}}, 3, false);
    pic.stroke(edges, {{42, bottom - 7}, {470, bottom - 7}}, 3, false);
    pic.paint(edges, gold);

    const Lettering word = letter_word_centred("ULVO", 256, bottom - 14, 66, 0.12, 0.14);
    cv::Mat letters = pic.new_mask();
    pic.fill(letters, word.shape);
    pic.paint(pic.shadow(letters, 3, 4, 3), Rgba{0, 0, 0, 0.45});
    pic.paint(pic.grown(letters, 4), navy);
    pic.paint(letters, white);

    cv::Mat lower_stars = pic.new_mask();
    pic.fill(lower_stars, {star_contour({256, 404}, 22, 9)});
    pic.fill(lower_stars, {star_contour({204, 398}, 15, 6)});
    pic.fill(lower_stars, {star_contour({308, 398}, 15, 6)});
    pic.paint(lower_stars, gold);
    return pic.finish_bgra();
}

cv::Mat zelmo_logo() {
    Canvas pic(LOGO_SIZE, LOGO_SIZE);
    const Rgba bamboo = hex("#78DC64"), text = hex("#F5F5F5");

    cv::Mat tile = pic.new_mask();
    pic.fill(tile, {rounded_rect_contour({16, 16, 480, 480}, 108)});
    pic.paint(pic.shadow(tile, 0, 6, 10), Rgba{0, 0, 0, 0.4});
    pic.paint(tile, pic.vertical_gradient(hex("#243324"), hex("#0D130D"), 16, 496));
    cv::Mat border = pic.new_mask();
    pic.stroke(border, rounded_rect_contour({30, 30, 452, 452}, 94), 5, true);
    pic.paint(border, Rgba{bamboo.r, bamboo.g, bamboo.b, 0.85});

    // The monogram, and the ball leaving its top bar with three speed lines.
    const double cap = 218, baseline = 306, slant = 0.16;
    const Lettering z = letter_word_centred("Z", 236, baseline, cap, 0.0, slant);
    cv::Mat mono = pic.new_mask();
    pic.fill(mono, z.shape);
    pic.paint(pic.shadow(mono, 0, 7, 8), Rgba{0, 0, 0, 0.5});
    pic.paint(mono, pic.vertical_gradient(hex("#A6F08C"), hex("#3E9E4A"), baseline - cap, baseline));
    const double bar_right = 236 + z.width / 2, bar_y = baseline - cap + cap * 0.11;
    cv::Mat lines = pic.new_mask();
    for (int i = 0; i < 3; ++i) {
        const double y = bar_y - 16 + 16 * i, x0 = bar_right + 6 + 4 * i;
        pic.stroke(lines, {{x0, y}, {x0 + 26 - 6 * std::abs(i - 1), y}}, 5, false);
    }
    pic.paint(lines, Rgba{bamboo.r, bamboo.g, bamboo.b, 0.8});
    paint_ball(pic, {bar_right + 72, bar_y}, 34, hex("#0D130D"), 4);

    cv::Mat rule = pic.new_mask();
    pic.stroke(rule, {{206, 348}, {306, 348}}, 4, false);
    pic.paint(rule, bamboo);

    const Lettering word = letter_word_centred("ZELMO", 256, 430, 58, 0.30);
    cv::Mat name = pic.new_mask();
    pic.fill(name, word.shape);
    pic.paint(name, text);
    return pic.finish_bgra();
}
}  // namespace

void write_logos(const std::filesystem::path& out_dir) {
    write_file(out_dir / "logo ulvo.png", encode_png(ulvo_logo()));
    write_file(out_dir / "zelmo.png", encode_png(zelmo_logo()));
}

}  // namespace quorvex::scene_assets
