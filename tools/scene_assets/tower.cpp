// The light tower "assets/models/poste.glb" and its pictures. A tapered galvanised pole on a
// concrete plinth carries, 15 to 19 m up, a head frame with a catwalk behind it and twelve round
// floodlight heads in three rows on cross-arm pipes, aimed down and fanned out towards the field
// (the model's front, glTF +z). Parts, by the names the stadium matches (lower case, first rule
// wins: "focossop", "focos", "tubos", "poste"):
//   Poste            the pole                                    -> poste.png
//   Tubos            cross-arms, braces, conduit, railing, rod   -> tubos.png
//   FocosSop_Marco   head frame, arms to the pole, catwalk       -> focossop.png
//   Focos_Fila_1..3  the lamp heads, top row first               -> focos.png (the stadium's `focos`)
//   Cimiento, Caja_Electrica  plinth and switch box, their own look
// The same four pictures are embedded in the model, so that it also looks right on its own.
// Sizes below are metres in the stadium; the file stores them divided by TOWER_SCALE.
#include "glb.hpp"
#include "raster.hpp"
#include "scene_assets.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace quorvex::scene_assets {

namespace {
// --- shape, metres --------------------------------------------------------------------------------
constexpr float PLINTH_RADIUS = 0.75f, kPlinthHeight = 0.5f;
constexpr float POLE_FOOT = 0.45f, kPoleTop = 18.0f;
constexpr float POLE_RADIUS_FOOT = 0.36f, kPoleRadiusTop = 0.2f;
constexpr int POLE_SIDES = 16;
constexpr float FRAME_Z = 0.55f;  // head frame plane, in front of the pole
constexpr float FRAME_HALF_WIDTH = 2.45f;
constexpr float FRAME_BOTTOM = 15.25f, kFrameTop = 18.55f;
constexpr float BEAM_HALF = 0.07f;
constexpr float CATWALK_Y = 15.1f, kCatwalkHalfDepth = 0.55f, kCatwalkZ = -0.02f;
constexpr float RAIL_Y = 16.15f, kRailZ = -0.55f;
constexpr float ROW_Y[3] = {17.9f, 16.9f, 15.9f};     // lamp rows, top first
constexpr float ROW_TILT[3] = {12.0f, 17.0f, 22.0f};  // degrees below level: the lower rows aim nearer
constexpr float COLUMN_X[4] = {-1.8f, -0.6f, 0.6f, 1.8f};
constexpr float FAN_OUT = 9.0f;  // degrees of turn of the outer columns
constexpr float LAMP_MOUNT_Z = 0.63f;
constexpr float LAMP_BACK_RADIUS = 0.22f, kLampFrontRadius = 0.33f, kLampDepth = 0.40f;
constexpr float VISOR_RADIUS = 0.345f, kVisorDepth = 0.20f;
constexpr int LAMP_SIDES = 16;
constexpr int PIPE_SIDES = 8;

// --- pictures -------------------------------------------------------------------------------------
constexpr int POLE_W = 256, kPoleH = 512;
constexpr int PIPE_W = 256, kPipeH = 256;
constexpr int FRAME_W = 256, kFrameH = 256;
constexpr int LAMP_W = 512, kLampH = 256;
constexpr int CONCRETE_SIZE = 128;
constexpr float POLE_JOINTS[2] = {0.30f, 0.62f};  // slip joints, from the top of the picture

const UvRect kWhole{};
const UvRect kFrameSteel{0, 0, 1, 0.5f};
const UvRect kFrameGrating{0, 0.5f, 1, 1};
const UvRect kLens{0, 0, 0.5f, 1};
const UvRect kHousing{0.5f, 0, 1, 1};

Rgba shade(const Rgba& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Galvanised steel, lighter where it is zinc-bright, with streaks running down the pole.
cv::Mat pole_picture() {
    const Noise noise(11);
    const Rgba zinc{0.55, 0.57, 0.59};
    return render_pixels(POLE_W, kPoleH, [&](int x, int y) {
        const double u = (x + 0.5) / POLE_W, v = (y + 0.5) / kPoleH;
        double k = 1.0 + 0.05 * noise.wrapped(u, v * 6.0, 18, 3) + 0.035 * noise.wrapped(u, v * 0.05, 64, 2);
        Rgba c = shade(zinc, k);
        for (float joint : POLE_JOINTS) {
            const double px = (v - joint) * kPoleH;     // pixels below the joint
            if (px > -2 && px < 0) c = shade(c, 1.18);  // the lower section's lip
            if (px >= 0 && px < 3) c = shade(c, 0.62);  // its shadow
            if (px >= 3) {                              // rain streaks below it
                const double streak = std::max(0.0, noise.wrapped(u, 0.0, 90, 2));
                c = shade(c, 1.0 - 0.22 * streak * std::exp(-(px - 3) / 60.0));
            }
        }
        const double foot = smoothstep(0.9, 1.0, v);  // splashed dirt at the foot
        return mix(c, Rgba{0.36, 0.33, 0.28}, 0.55 * foot * (0.7 + 0.3 * noise.wrapped(u, v * 8, 40, 2)));
    });
}

// Galvanised pipe: around the pipe across, along it down; darker collars at both ends.
cv::Mat pipe_picture() {
    const Noise noise(23);
    const Rgba zinc{0.60, 0.62, 0.63};
    return render_pixels(PIPE_W, kPipeH, [&](int x, int y) {
        const double u = (x + 0.5) / PIPE_W, v = (y + 0.5) / kPipeH;
        Rgba c = shade(zinc,
                       1.0 + 0.06 * noise.wrapped(u, v * 0.1, 40, 3) + 0.03 * noise.wrapped(u, v * 4, 16, 2));
        const double collar = std::max(smoothstep(0.04, 0.02, v), smoothstep(0.96, 0.98, v));
        return mix(c, shade(zinc, 0.55), collar);
    });
}

// Painted steel of the head frame (top half) and the catwalk grating (bottom half).
cv::Mat frame_picture() {
    const Noise noise(31);
    const Rgba paint{0.30, 0.32, 0.35};
    const int half = kFrameH / 2;
    constexpr int BOLT_EVERY = 32, kBoltRadius = 5;
    constexpr int BAR_EVERY = 8, kCrossEvery = 32;
    return render_pixels(FRAME_W, kFrameH, [&](int x, int y) {
        const double n = noise.fbm(x / 24.0, y / 24.0, 0.5, 4);
        if (y < half) {
            Rgba c = shade(paint, 1.0 + 0.05 * n);
            if (y < 3) c = shade(c, 1.3);           // lit top edge
            if (y >= half - 3) c = shade(c, 0.65);  // shaded bottom edge
            const int bx = x % BOLT_EVERY - BOLT_EVERY / 2, by = y - half / 2;
            const double r = std::hypot(bx, by);
            if (r < kBoltRadius)
                c = shade(c, 1.25 - 0.25 * (bx + by) / kBoltRadius);  // bolt head, lit from above
            else if (r < kBoltRadius + 1.5)
                c = shade(c, 0.7);
            return c;
        }
        const int gy = y - half;
        const bool bar = x % BAR_EVERY < 2 || gy % kCrossEvery < 3;
        return bar ? shade(paint, 1.1 + 0.05 * n) : Rgba{0.07, 0.07, 0.08};
    });
}

// Lamp heads: the lens with its bright reflector (left half) and the finned housing (right half).
// At night the stadium shows the picture unlit (the lens glows); by day it is lit and greyed.
cv::Mat lamp_picture() {
    const Noise noise(43);
    const Rgba housing{0.20, 0.22, 0.23};
    const Rgba bezel{0.82, 0.83, 0.84};  // brushed aluminium
    const Rgba reflector{1.0, 0.99, 0.95};
    constexpr int FIN_EVERY = 16;
    constexpr double LENS_EDGE = 0.89, kBezelEdge = 0.96;
    const int side = kLampH;
    cv::Mat lamp = render_pixels(LAMP_W, kLampH, [&](int x, int y) {
        if (x >= side) {  // housing
            const int hy = y % FIN_EVERY;
            const double fin = hy < 3 ? 1.35 : hy < 5 ? 0.7 : 1.0;
            return shade(housing, fin * (1.0 + 0.06 * noise.fbm(x / 20.0, y / 20.0, 0, 3)));
        }
        const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
        const double r = std::hypot(dx, dy);
        if (r > kBezelEdge) return housing;
        if (r > LENS_EDGE) return shade(bezel, 1.0 - 0.1 * dy);
        // Nearly white all over, so that the unlit lens glows through the night fog; faint facet
        // rings and spokes of the reflector, and the lamp at the centre at full white.
        const double facets = 0.975 + 0.015 * std::cos(r * 46.0) + 0.01 * std::cos(std::atan2(dy, dx) * 24.0);
        const double core = smoothstep(0.3, 0.05, r);
        Rgba c = mix(shade(reflector, facets), Rgba{1, 1, 1}, core);
        // The outer ring of the reflector a shade darker, where the lamp's light reaches less.
        return shade(c, 1.0 - 0.08 * smoothstep(0.7, LENS_EDGE, r));
    });
    return lamp;
}

cv::Mat concrete_picture() {
    const Noise noise(53);
    return render_pixels(CONCRETE_SIZE, CONCRETE_SIZE, [&](int x, int y) {
        const double n = noise.fbm(x / 10.0, y / 10.0, 0.25, 4);
        const double pit = noise.at(x / 1.5, y / 1.5, 3.0) > 0.75 ? 0.8 : 1.0;
        return shade(Rgba{0.60, 0.59, 0.56}, (1.0 + 0.08 * n) * pit);
    });
}

// --- model ----------------------------------------------------------------------------------------

glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

MeshData lamp_head() {
    MeshData m;
    add_tube(m, {0, 0, 0}, {0, 0, kLampDepth}, LAMP_BACK_RADIUS, kLampFrontRadius, LAMP_SIDES, kHousing,
             kHousing, kLens);
    add_shell(m, VISOR_RADIUS, kLampDepth, kLampDepth + kVisorDepth, 15.0f, 165.0f, 8, kHousing);
    return m;
}

MeshData lamp_row(int row) {
    const MeshData head = lamp_head();
    MeshData m;
    for (float x : COLUMN_X) {
        const float yaw = FAN_OUT * x / COLUMN_X[3];
        glm::mat4 t = at({x, ROW_Y[row], LAMP_MOUNT_Z});
        t = glm::rotate(t, glm::radians(yaw), glm::vec3(0, 1, 0));
        t = glm::rotate(t, glm::radians(ROW_TILT[row]), glm::vec3(1, 0, 0));  // +z tilts downwards
        m.append(head, t);
    }
    return m;
}

MeshData pole() {
    MeshData m;
    add_tube(m, {0, kPoleTop, 0}, {0, POLE_FOOT, 0}, kPoleRadiusTop, POLE_RADIUS_FOOT, POLE_SIDES, kWhole,
             UvRect{0, 0, 0.2f, 0.1f});
    return m;
}

MeshData pipes() {
    MeshData m;
    constexpr float ARM = 0.055f, kBrace = 0.045f, kConduit = 0.04f, kRail = 0.035f, kRod = 0.02f;
    for (float y : ROW_Y)
        add_tube(m, {-FRAME_HALF_WIDTH, y, FRAME_Z}, {FRAME_HALF_WIDTH, y, FRAME_Z}, ARM, ARM, PIPE_SIDES,
                 kWhole, kWhole, kWhole);
    for (float side : {-1.0f, 1.0f})
        add_tube(m, {side * 0.15f, 14.6f, 0.12f}, {side * (FRAME_HALF_WIDTH - 0.1f), FRAME_BOTTOM, FRAME_Z},
                 kBrace, kBrace, PIPE_SIDES, kWhole);
    add_tube(m, {0, 1.2f, -0.42f}, {0, CATWALK_Y, -0.29f}, kConduit, kConduit, PIPE_SIDES, kWhole);
    add_tube(m, {-FRAME_HALF_WIDTH, RAIL_Y, kRailZ}, {FRAME_HALF_WIDTH, RAIL_Y, kRailZ}, kRail, kRail,
             PIPE_SIDES, kWhole, kWhole, kWhole);
    for (float x : {-FRAME_HALF_WIDTH, 0.0f, FRAME_HALF_WIDTH})
        add_tube(m, {x, CATWALK_Y, kRailZ}, {x, RAIL_Y, kRailZ}, kRail, kRail, PIPE_SIDES, kWhole);
    add_tube(m, {0, kPoleTop, 0}, {0, kFrameTop + 0.7f, 0}, kRod, kRod * 0.5f, PIPE_SIDES, kWhole);
    return m;
}

MeshData head_frame() {
    MeshData m;
    const float mid = (FRAME_BOTTOM + kFrameTop) / 2,
                half_height = (kFrameTop - FRAME_BOTTOM) / 2 + BEAM_HALF;
    for (float side : {-1.0f, 1.0f})
        add_box(m, at({side * FRAME_HALF_WIDTH, mid, FRAME_Z}), {BEAM_HALF, half_height, BEAM_HALF},
                kFrameSteel);
    for (float y : {FRAME_BOTTOM, kFrameTop})
        add_box(m, at({0, y, FRAME_Z}), {FRAME_HALF_WIDTH + BEAM_HALF, BEAM_HALF, BEAM_HALF}, kFrameSteel);
    for (float y : {16.4f, 17.4f})  // arms from the pole to the frame
        add_box(m, at({0, y, FRAME_Z / 2}), {0.08f, 0.08f, FRAME_Z / 2}, kFrameSteel);
    add_box(m, at({0, CATWALK_Y, kCatwalkZ}), {FRAME_HALF_WIDTH + 0.1f, 0.03f, kCatwalkHalfDepth},
            kFrameGrating);
    return m;
}

MeshData plinth() {
    MeshData m;
    add_prism(m, PLINTH_RADIUS, 0, kPlinthHeight, 8, kWhole, kWhole);
    return m;
}

MeshData switch_box() {
    MeshData m;
    add_box(m, at({0, 1.3f, -0.52f}), {0.22f, 0.32f, 0.12f}, kWhole);
    return m;
}
}  // namespace

void write_tower(const std::filesystem::path& out_dir) {
    const auto images = out_dir / "assets" / "images";
    struct Picture {
        const char* file;
        std::vector<std::uint8_t> png;
    };
    const Picture pictures[] = {{"poste.png", encode_png(pole_picture())},
                                {"tubos.png", encode_png(pipe_picture())},
                                {"focossop.png", encode_png(frame_picture())},
                                {"focos.png", encode_png(lamp_picture())}};
    for (const auto& p : pictures) write_file(images / p.file, p.png);

    enum { kMatPole, kMatPipe, kMatFrame, kMatLamp, kMatConcrete, kMatBox };
    const std::vector<Material> materials{
        {"poste", glm::vec4(1.0f), pictures[0].png},
        {"tubos", glm::vec4(1.0f), pictures[1].png},
        {"focossop", glm::vec4(1.0f), pictures[2].png},
        {"focos", glm::vec4(1.0f), pictures[3].png},
        {"concreto", glm::vec4(1.0f), encode_png(concrete_picture())},
        {"caja", glm::vec4(0.55f, 0.57f, 0.52f, 1.0f), {}},
    };
    std::vector<Part> parts{
        {"Cimiento", plinth(), kMatConcrete},        {"Poste", pole(), kMatPole},
        {"Caja_Electrica", switch_box(), kMatBox},   {"Tubos", pipes(), kMatPipe},
        {"FocosSop_Marco", head_frame(), kMatFrame},
    };
    for (int row = 0; row < 3; ++row)
        parts.push_back({"Focos_Fila_" + std::to_string(row + 1), lamp_row(row), kMatLamp});
    for (auto& part : parts) part.mesh.scale(1.0f / TOWER_SCALE);
    write_glb(out_dir / "assets" / "models" / "poste.glb", "Torre_Luz", materials, parts);
}

}  // namespace quorvex::scene_assets
