// The asset files that the build makes into the program's folder: each is the one the program's
// lookup finds by its name, loads through the engine, and has the shape the scene relies on (the
// tower's part names, its lamp heads' height and facing, the ball's stored radius and colours).
#include "quorvex/engine/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace eng = quorvex::engine;
namespace fs = std::filesystem;

namespace {
const fs::path BIN = QUORVEX_BIN_DIR;
const fs::path MEDIA = BIN / "media";
constexpr float TOWER_SCALE = 0.45f;     // how the stadium draws the tower
constexpr float BALL_DRAW_SCALE = 1.1f;  // 0.22 of the ball entity times 5 of its model
constexpr float STRIKE_BALL_RADIUS = 0.048f;
constexpr int MAX_PICTURE = 512;

class SceneAssets : public testing::Test {
protected:
    static void SetUpTestSuite() { eng::Assets::instance().set_root(BIN); }
    eng::Application app{{.headless = true}};
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The stadium's rules for the tower's parts, in their order: the first that matches wins.
std::string rule_of(const std::string& part_name) {
    const std::string name = lower(part_name);
    for (const char* rule : {"focossop", "focos", "tubos", "poste"})
        if (name.find(rule) != std::string::npos) return rule;
    return "";
}

// The world-space box of an entity's mesh.
void world_bounds(const eng::Entity& e, eng::Vec3& lo, eng::Vec3& hi) {
    lo = eng::Vec3(1e9f), hi = eng::Vec3(-1e9f);
    for (const auto& v : e.model()->vertices()) {
        const eng::Vec3 p(e.world_matrix() * eng::Vec4(v.position, 1.0f));
        lo = glm::min(lo, p), hi = glm::max(hi, p);
    }
}
}  // namespace

TEST_F(SceneAssets, EachFileIsTheOneTheLookupFindsByItsName) {
    struct Case {
        const char* name;
        const char* file;  // below media/
    };
    const Case cases[] = {
        {"bola.glb", "bola.glb"},
        {"assets/models/poste.glb", "assets/models/poste.glb"},
        {"assets/images/focossop.png", "assets/images/focossop.png"},
        {"assets/images/focos.png", "assets/images/focos.png"},
        {"assets/images/tubos.png", "assets/images/tubos.png"},
        {"assets/images/poste.png", "assets/images/poste.png"},
        {"logo ulvo.png", "logo ulvo.png"},
        {"zelmo.png", "zelmo.png"},
        {"cielo.png", "cielo.png"},
    };
    eng::Assets lookup(BIN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = lookup.find(c.name, true);
        ASSERT_TRUE(found.has_value());
        // Another file of that name closer to the program's folder would hide the generated one.
        EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(MEDIA / c.file));
    }
}

TEST_F(SceneAssets, PicturesLoadAtModestSizesAndLogosHaveClearSurroundings) {
    for (const char* name :
         {"assets/images/focossop.png", "assets/images/focos.png", "assets/images/tubos.png",
          "assets/images/poste.png", "logo ulvo.png", "zelmo.png"}) {
        SCOPED_TRACE(name);
        const auto tex = eng::Texture::find(name);
        ASSERT_TRUE(tex);
        EXPECT_LE(std::max(tex->width(), tex->height()), MAX_PICTURE);
    }
    const auto sky = eng::Texture::find("cielo.png");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->width(), 2 * sky->height());  // longitude round the dome, latitude pole to pole
    for (const char* name : {"logo ulvo.png", "zelmo.png"}) {
        SCOPED_TRACE(name);
        const auto logo = eng::Texture::find(name);
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->texel(0, 0)[3], 0);
        EXPECT_EQ(logo->texel(logo->width() / 2, logo->height() / 2)[3], 255);
    }
}

TEST_F(SceneAssets, TowerPartsMatchTheStadiumsRulesWithLampHeadsOnTheirOwn) {
    auto& pole = eng::spawn<eng::Entity>();
    pole.set_scale(TOWER_SCALE);
    ASSERT_TRUE(pole.set_model("assets/models/poste.glb"));
    std::vector<eng::Entity*> lamps, poles;
    std::vector<std::string> rules;
    for (eng::Entity* part : pole.descendants()) {
        if (!part->model()) continue;
        const std::string rule = rule_of(part->name());
        rules.push_back(rule);
        if (rule == "focos") lamps.push_back(part);
        if (rule == "poste") poles.push_back(part);
    }
    for (const char* rule : {"focossop", "focos", "tubos", "poste"})
        EXPECT_NE(std::find(rules.begin(), rules.end(), rule), rules.end()) << "no part for " << rule;
    ASSERT_FALSE(lamps.empty());
    ASSERT_FALSE(poles.empty());

    // The lamp heads hang where the racks are (15 to 20 m) and face the field: the model's -z,
    // which the tower's turn points at home plate.
    for (const eng::Entity* lamp : lamps) {
        SCOPED_TRACE(lamp->name());
        eng::Vec3 lo, hi;
        world_bounds(*lamp, lo, hi);
        const float mid = (lo.y + hi.y) / 2;
        EXPECT_GE(mid, 15.0f);
        EXPECT_LE(mid, 20.0f);
        EXPECT_LT(hi.z, 0.0f);
    }
    eng::Vec3 lo, hi;
    world_bounds(*poles.front(), lo, hi);
    EXPECT_NEAR(lo.y, 0.0f, 1.0f);  // the pole stands on the ground
}

TEST_F(SceneAssets, BallIsStoredSoThatItDrawsAtTheStrikeTestsRadius) {
    auto& ball = eng::spawn<eng::Entity>();
    ASSERT_TRUE(ball.set_model("bola.glb"));
    const auto parts = ball.descendants();
    const auto with_mesh =
        std::find_if(parts.begin(), parts.end(), [](eng::Entity* e) { return e->model() != nullptr; });
    ASSERT_NE(with_mesh, parts.end());
    const eng::Entity& model = **with_mesh;
    float near = 1e9f, far = 0.0f;
    for (const auto& v : model.model()->vertices()) {
        const float r = glm::length(eng::Vec3(model.world_matrix() * eng::Vec4(v.position, 1.0f)));
        near = std::min(near, r), far = std::max(far, r);
    }
    EXPECT_NEAR(far * BALL_DRAW_SCALE, STRIKE_BALL_RADIUS, 0.0005f);
    EXPECT_GT(near, far * 0.99f);  // a ball round its centre

    // Optic yellow with red seams.
    const auto& tex = model.model()->submeshes().front().texture;
    ASSERT_TRUE(tex);
    int yellow = 0, red = 0;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) {
            const auto c = tex->texel(x, y);
            yellow += c[0] > 150 && c[1] > 150 && c[2] < 80;
            red += c[0] > 120 && c[1] < 60 && c[2] < 60;
        }
    const double texels = static_cast<double>(tex->width()) * tex->height();
    EXPECT_GT(yellow / texels, 0.75);
    EXPECT_GT(red / texels, 0.01);
}
