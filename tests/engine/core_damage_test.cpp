// The renderer's bookkeeping of what changed on the pictures it keeps (no GL): damaged rectangles from
// what appeared, went, moved or changed, the pixels a box covers, where a change of the shadow map
// shows on the view, and the post-process shader's fragment stage rewritten to lay the overlay's
// layer over its output.
#include "render/damage.hpp"
#include "render/post_compose.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

using namespace quorvex::engine;
using namespace quorvex::engine::detail;

namespace {
constexpr int kW = 100;
constexpr int kH = 100;

struct Drawable {
    std::uint64_t key;
    std::uint64_t signature;
    PixelRect rect;
};

// One frame of the tracker over these drawables.
void frame(DamageTracker& t, const std::vector<Drawable>& drawables) {
    t.begin();
    for (const Drawable& d : drawables) t.add(d.key, d.signature, d.rect);
    t.finish(kW, kH);
}

const PixelRect kA{10, 10, 20, 20};
const PixelRect kB{60, 60, 70, 75};
const PixelRect kMoved{30, 10, 40, 20};

struct DamageCase {
    const char* name;
    std::vector<Drawable> before;
    std::vector<Drawable> after;
    std::vector<PixelRect> damage;  // in any order
};
}  // namespace

namespace {
// The case's two frames through a tracker: the second damages exactly the case's rectangles.
void expect_damage(DrawOrder order, const DamageCase& c) {
    SCOPED_TRACE(c.name);
    DamageTracker t(order);
    frame(t, c.before);
    EXPECT_TRUE(t.whole());  // the first frame draws everything
    frame(t, c.after);
    EXPECT_FALSE(t.whole());
    std::vector<PixelRect> got = t.damage();
    ASSERT_EQ(got.size(), c.damage.size());
    for (const PixelRect& want : c.damage)
        EXPECT_NE(std::find(got.begin(), got.end(), want), got.end())
            << want.x0 << "," << want.y0 << " " << want.x1 << "," << want.y1;
}
}  // namespace

TEST(DamageTracker, DamagesTheOldAndNewPlaceOfWhatChangedAndNothingElse) {
    const DamageCase cases[] = {
        {"nothing changed", {{1, 7, kA}, {2, 8, kB}}, {{2, 8, kB}, {1, 7, kA}}, {}},
        {"one moved", {{1, 7, kA}, {2, 8, kB}}, {{1, 7, kMoved}, {2, 8, kB}}, {kA, kMoved}},
        {"one changed in place", {{1, 7, kA}, {2, 8, kB}}, {{1, 9, kA}, {2, 8, kB}}, {kA}},
        {"one went", {{1, 7, kA}, {2, 8, kB}}, {{2, 8, kB}}, {kA}},
        {"one came", {{2, 8, kB}}, {{1, 7, kA}, {2, 8, kB}}, {kA}},
        {"overlapping damage is one rectangle", {{1, 7, kA}}, {{1, 7, {15, 15, 25, 25}}}, {{10, 10, 25, 25}}},
        {"outside the picture is no damage",
         {{1, 7, {200, 200, 210, 210}}},
         {{1, 8, {200, 200, 210, 210}}},
         {}},
    };
    for (const DamageCase& c : cases) expect_damage(DrawOrder::free, c);
}

// Drawn one over the other: a change of order damages the fewest drawables that explain it.
TEST(DamageTracker, InDrawingOrderWhatTurnedOverAgainstTheOthersIsDamaged) {
    const PixelRect x{0, 0, 5, 5}, a{10, 10, 30, 30}, b{0, 90, 5, 95}, y{50, 0, 55, 5}, d{20, 20, 40, 40};
    const DamageCase cases[] = {
        {"the same order", {{1, 7, kA}, {2, 8, kB}}, {{1, 7, kA}, {2, 8, kB}}, {}},
        {"the last drawn first",
         {{1, 7, x}, {2, 7, a}, {3, 7, kB}},
         {{3, 7, kB}, {1, 7, x}, {2, 7, a}},
         {kB}},
        // x a b | y d  ->  y d | x a b: a and d overlap, and each keeps the drawable before it.
        {"two runs swapped",
         {{1, 1, x}, {2, 2, a}, {3, 3, b}, {4, 4, y}, {5, 5, d}},
         {{4, 4, y}, {5, 5, d}, {1, 1, x}, {2, 2, a}, {3, 3, b}},
         {y, d}},
        {"one went, the rest in order", {{1, 7, x}, {2, 7, kA}, {3, 7, kB}}, {{1, 7, x}, {3, 7, kB}}, {kA}},
        {"one came between", {{1, 7, x}, {3, 7, kB}}, {{1, 7, x}, {2, 7, kA}, {3, 7, kB}}, {kA}},
        {"one changed and moved in the order", {{1, 7, kA}, {2, 8, kB}}, {{2, 9, kB}, {1, 7, kA}}, {kB}},
    };
    for (const DamageCase& c : cases) expect_damage(DrawOrder::kept, c);
}

TEST(DamageTracker, RedrawsWholeAfterInvalidationANewSizeOrLargeDamage) {
    DamageTracker t;
    frame(t, {{1, 7, kA}});
    frame(t, {{1, 7, kA}});
    EXPECT_FALSE(t.whole());
    t.invalidate();
    frame(t, {{1, 7, kA}});
    EXPECT_TRUE(t.whole());
    EXPECT_TRUE(t.damage().empty());
    t.begin();
    t.add(1, 7, kA);
    t.finish(kW * 2, kH);  // a new picture size
    EXPECT_TRUE(t.whole());
    frame(t, {{1, 7, kA}});  // back to kW x kH: a new size again
    EXPECT_TRUE(t.whole());
    frame(t, {{1, 7, {0, 0, 80, 80}}});  // most of the picture
    EXPECT_TRUE(t.whole());
}

TEST(DamageTracker, ManyScatteredChangesStayAFewRectanglesCoveringThemAll) {
    DamageTracker t;
    std::vector<Drawable> before, after;
    for (int i = 0; i < 20; ++i) {
        const int x = (i % 5) * 20, y = (i / 5) * 20;
        before.push_back({static_cast<std::uint64_t>(i), 1, {x, y, x + 2, y + 2}});
        after.push_back({static_cast<std::uint64_t>(i), 2, {x, y, x + 2, y + 2}});
    }
    frame(t, before);
    frame(t, after);
    ASSERT_FALSE(t.whole());
    EXPECT_LE(t.damage().size(), DamageTracker::MAX_RECTS);
    for (const Drawable& d : after) {
        const bool covered = std::any_of(t.damage().begin(), t.damage().end(), [&](const PixelRect& r) {
            return r.x0 <= d.rect.x0 && r.y0 <= d.rect.y0 && r.x1 >= d.rect.x1 && r.y1 >= d.rect.y1;
        });
        EXPECT_TRUE(covered) << d.key;
    }
    for (std::size_t i = 0; i < t.damage().size(); ++i)
        for (std::size_t j = i + 1; j < t.damage().size(); ++j)
            EXPECT_FALSE(t.damage()[i].intersects(t.damage()[j]));
}

TEST(CoveredPixels, TheBoxThroughTheProjectionWidenedAndCutToThePicture) {
    // x and y from -1 to 1 over the picture.
    const glm::mat4 ortho = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(covered_pixels(ortho, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, kW, kH, 0),
              (PixelRect{25, 25, 75, 75}));
    EXPECT_EQ(covered_pixels(ortho, {-0.5f, -0.5f, 0}, {0.51f, 0.5f, 0}, kW, kH, 2),
              (PixelRect{23, 23, 78, 77}));
    EXPECT_EQ(covered_pixels(ortho, {0.9f, 0.9f, 0}, {3, 3, 0}, kW, kH, 0), (PixelRect{95, 95, 100, 100}));
    EXPECT_TRUE(covered_pixels(ortho, {5, 5, 0}, {6, 6, 0}, kW, kH, 2).empty());
    const glm::mat4 turned = glm::rotate(ortho, glm::radians(45.0f), {0, 0, 1});
    const PixelRect r = covered_pixels(turned, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, kW, kH, 0);
    EXPECT_EQ(r, (PixelRect{14, 14, 86, 86}));  // the turned square's bounding box
}

TEST(OverlayLayerShader, APostProcessStageGetsTheLayerLaidOverItsOutput) {
    struct Case {
        const char* name;
        std::string source;
        const char* output;  // nullptr: left as it is
    };
    const Case cases[] = {
        {"one output",
         "#version 140\nin vec2 texcoord;\nuniform sampler2D tex;\nout vec4 color;\n"
         "void main() { color = texture(tex, texcoord); }\n",
         "color"},
        {"a commented output and a layout",
         "// out vec4 old;\n#version 330\n/* out vec4 x; */\n"
         "layout(location = 0) out vec4 c;\nvoid main() { c = vec4(1); }\n",
         "c"},
        {"gl_FragColor", "#version 140\nvoid main() { gl_FragColor = vec4(1); }\n", "gl_FragColor"},
        {"two outputs", "#version 330\nout vec4 a;\nout vec4 b;\nvoid main() { a = b = vec4(1); }\n",
         nullptr},
        {"an out parameter",
         "#version 140\nout vec4 c;\nvoid f(out vec4 x) { x = vec4(1); }\n"
         "void main() { f(c); }\n",
         nullptr},
        {"no version", "out vec4 c;\nvoid main() { c = vec4(1); }\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = with_overlay_layer(c.source);
        if (c.output == nullptr) {
            EXPECT_FALSE(out.has_value());
            continue;
        }
        ASSERT_TRUE(out.has_value());
        // The program's main is renamed right after the #version line, its own text kept whole.
        const std::size_t version_end = c.source.find('\n', c.source.find("#version")) + 1;
        EXPECT_EQ(out->substr(0, version_end), c.source.substr(0, version_end));
        const std::string renamed = "#define main quorvex_post_main\n";
        EXPECT_EQ(out->compare(version_end, renamed.size(), renamed), 0) << *out;
        EXPECT_EQ(
            out->compare(version_end + renamed.size(), c.source.size() - version_end, c.source, version_end),
            0);
        EXPECT_NE(
            out->find(std::string(c.output) + " = quorvex_layer + quorvex_view * (1.0 - quorvex_layer.a);"),
            std::string::npos)
            << *out;
        EXPECT_NE(out->find(std::string("uniform sampler2D ") + OVERLAY_LAYER_UNIFORM), std::string::npos);
    }
}

// A change of the shadow map on the view, with round numbers: a light straight down over a map of
// 64 x 64 texels on a film of 16 x 16 m (a texel is 0.25 m; texel t at x or z = -8 + t / 4), seen
// from straight above (a view pixel is 0.125 m: texel t at pixel 2 t; on a view twice as wide, at
// pixel 32 + t) or from the side (pixel x at (x + 8) * 8, pixel y at (y + 7) * 8).
TEST(ShadowChangeOnView, TheChangedTexelsWithTheLookupsReachOverTheReceiversBox) {
    constexpr int kMap = 64;
    constexpr int kView = 128;
    constexpr int kReach = 2;
    constexpr int kMargin = 1;
    const glm::mat4 film = glm::orthoLH_NO(-8.0f, 8.0f, -8.0f, 8.0f, 0.0f, 20.0f);
    const glm::mat4 down = glm::lookAtLH(glm::vec3(0, 10, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
    const glm::mat4 light = film * down;
    const glm::mat4 above = light;
    const glm::mat4 above_wide = glm::orthoLH_NO(-16.0f, 16.0f, -16.0f, 16.0f, 0.0f, 20.0f) * down;
    const glm::mat4 side = film * glm::lookAtLH(glm::vec3(0, 1, -10), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
    // The ground: a unit quad in its x-y plane laid face-up and made 16 m a side, over the whole map.
    const ShadowReceiver ground{glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                                    glm::scale(glm::mat4(1.0f), glm::vec3(16, 16, 1)),
                                {-0.5f, -0.5f, 0},
                                {0.5f, 0.5f, 0},
                                {0, 0, kMap, kMap}};
    // A box 2 m a side on the ground at the middle (texels 28..36 each way), and the same box out
    // of the light's reach: below its far plane and above its near one.
    const auto box = [](float bottom) {
        return ShadowReceiver{glm::mat4(1.0f), {-1, bottom, -1}, {1, bottom + 2, 1}, {28, 28, 36, 36}};
    };
    struct Case {
        const char* name;
        PixelRect changed;
        ShadowReceiver receiver;
        glm::mat4 view;
        PixelRect want;
    };
    const Case cases[] = {
        {"on the ground: the texels and their reach", {20, 24, 30, 28}, ground, above, {35, 43, 65, 61}},
        {"at the map's edge the reach is cut to the map",
         {0, 60, 4, 64},
         ground,
         above_wide,
         {31, 89, 39, 97}},
        {"beside a receiver, beyond the reach: nothing", {38, 30, 40, 32}, box(0), above, {}},
        {"beside a receiver, within the reach: the reached texels",
         {37, 30, 40, 32},
         box(0),
         above,
         {69, 55, 85, 69}},
        {"over a box seen from the side: its whole height, no more",
         {30, 30, 32, 32},
         box(0),
         side,
         {55, 55, 69, 73}},
        {"a receiver below the light's far plane: nothing", {30, 30, 32, 32}, box(-14), side, {}},
        {"a receiver above the light's near plane: nothing", {30, 30, 32, 32}, box(11), side, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect got =
            shadow_change_on_view(light, kMap, c.changed, kReach, c.receiver, c.view, kView, kView, kMargin);
        EXPECT_EQ(got, c.want) << got.x0 << "," << got.y0 << " " << got.x1 << "," << got.y1;
    }
}
