// The daytime sky "cielo.png" for the sky dome: a clear blue that pales into a haze at the horizon
// (close to the stadium's fog colour, so that the far field melts into it), with soft scattered
// fair-weather clouds on a flat cloud layer seen in perspective. No sun in the picture: the
// time-of-day control moves the sun, and the field themes tint the whole dome.
// Longitude across (0 at +z, growing towards +x, as the dome maps it), zenith at the top row.
#include "raster.hpp"
#include "scene_assets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::scene_assets {

namespace {
constexpr double PI = std::numbers::pi;
constexpr int SKY_WIDTH = 2048;
constexpr int SKY_HEIGHT = 1024;

const Rgba kZenith{0.30, 0.52, 0.84};
const Rgba kHorizon{0.74, 0.85, 0.93};
const Rgba kBelow{0.60, 0.68, 0.72};  // below the horizon: a ground haze
const Rgba kCloudTop{1.0, 1.0, 1.0};
const Rgba kCloudBase{0.76, 0.81, 0.88};

// Cloud layer: noise cells per unit of the layer (the layer lies one unit above the eye).
constexpr double CLOUD_CELLS = 0.9;
constexpr double COVER_LOW = 0.02, kCoverHigh = 0.42;  // noise values from no cloud to full cloud
constexpr double MAX_OCTAVES = 6.0;

class SkyPainter {
public:
    Rgba at(int x, int y) const {
        const double lon = 2 * PI * (x + 0.5) / SKY_WIDTH;
        const double lat = PI / 2 - PI * (y + 0.5) / SKY_HEIGHT;
        const double s = std::sin(lat);
        if (s <= 0) return mix(kHorizon, kBelow, smoothstep(0.0, 0.25, -s));
        Rgba sky = mix(kHorizon, kZenith, std::pow(s, 0.5));
        sky = mix(sky, Rgba{1, 1, 1}, 0.12 * std::pow(1 - s, 10));  // the bright band of haze

        // The direction's point on the cloud layer, and how much of it one texel covers there (so
        // that octaves finer than a texel are left out instead of sparkling near the horizon).
        const double px = std::cos(lat) * std::sin(lon) / s, pz = std::cos(lat) * std::cos(lon) / s;
        const double texel = (PI / SKY_HEIGHT) / (s * s) * CLOUD_CELLS;
        const double octaves = std::clamp(std::log2(0.5 / texel), 1.0, MAX_OCTAVES);
        const double cover = density(px, pz, octaves);
        if (cover <= 0) return sky;
        // Lit from above: thinner cloud a little up-layer means a brighter top here.
        const double ahead = density(px + 0.12, pz + 0.08, octaves);
        const double light = smoothstep(-0.25, 0.35, cover - ahead + 0.1);
        Rgba cloud = mix(kCloudBase, kCloudTop, light);
        cloud = mix(cloud, kHorizon, std::pow(1 - s, 5));  // far clouds fade into the haze
        const double alpha = 0.92 * cover * smoothstep(0.02, 0.16, s);
        return mix(sky, cloud, alpha);
    }

private:
    double density(double px, double pz, double octaves) const {
        const double x = px * CLOUD_CELLS, z = pz * CLOUD_CELLS;
        const double wx = 0.7 * warp_.fbm(x * 0.4, z * 0.4, 3.0, 3),
                     wz = 0.7 * warp_.fbm(x * 0.4, z * 0.4, 9.0, 3);
        const double n = shape_.fbm(x + wx, z + wz, 0.5, octaves, 0.55);
        return smoothstep(COVER_LOW, kCoverHigh, n);
    }

    Noise shape_{71};
    Noise warp_{73};
};
}  // namespace

void write_sky(const std::filesystem::path& out_dir) {
    const SkyPainter painter;
    write_file(
        out_dir / "cielo.png",
        encode_png(render_pixels(SKY_WIDTH, SKY_HEIGHT, [&](int x, int y) { return painter.at(x, y); })));
}

}  // namespace quorvex::scene_assets
