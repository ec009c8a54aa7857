// The pitcher card's record: the built-in profile, records of every shape a hand-edited file can
// hold, the bar colour rule and the fill's length.
#include "panel_pitcher.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pp = quorvex::interface::panel_pitcher;
using Json = nlohmann::ordered_json;
using quorvex::engine::Color;

namespace {

Color c255(float r, float g, float b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

void expect_color(const Color& got, const Color& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

}  // namespace

TEST(PerfilPitcher, BuiltInProfile) {
    const Json record = pp::perfil_incorporado();
    EXPECT_EQ(
        record.dump(),
        R"({"name":"DARIO QUELLEN","team":"ZORZALES","photo":"assets/pitcher_placeholder.png","stats":[)"
        R"({"label":"ERA","val":"2.15","pct":85,"color":"00FFFF"},)"
        R"({"label":"SO","val":"34","pct":60,"color":"FF007F"},)"
        R"({"label":"BB","val":"8","pct":25,"color":"FF9500"},)"
        R"({"label":"STA","val":"85%","pct":85,"color":"00FF00"}]})");
    const pp::PerfilPitcher p = pp::leer_perfil(record);
    ASSERT_EQ(p.stats.size(), 4u);
    EXPECT_EQ(p.stats[3].val, "85%");
    expect_color(p.stats[1].color, c255(255, 0, 127));
}

TEST(PerfilPitcher, TextsAreTrimmedAndUnlabelledRowsTakeNoPlace) {
    const Json record = Json::parse(R"({
        "name": "  Ana Ruiz ", "team": "   ", "photo": " fotos/ana.png\t",
        "stats": [{"label": "ERA", "val": " 2.15 ", "pct": 85, "color": "00FFFF"},
                  {"label": "  ", "val": "9", "pct": 10},
                  {"label": " SO ", "val": "34"}]})");
    const pp::PerfilPitcher p = pp::leer_perfil(record);
    EXPECT_EQ(p.name, "Ana Ruiz");
    EXPECT_EQ(p.team, "");
    EXPECT_EQ(p.photo, "fotos/ana.png");
    ASSERT_EQ(p.stats.size(), 2u);
    EXPECT_EQ(p.stats[0].val, " 2.15 ");  // the value shows exactly as stored
    EXPECT_EQ(p.stats[1].label, "SO");
    EXPECT_EQ(p.stats[1].pct, pp::PCT_DEFECTO);
    expect_color(p.stats[1].color, c255(0, 255, 255));
}

TEST(PerfilPitcher, RecordsOfAnyShapeReadWithoutFailing) {
    struct Case {
        const char* name;
        const char* json;
        const char* want_name;
        std::size_t want_rows;
    };
    const Case cases[] = {
        {"not an object", R"([1, 2])", "", 0},
        {"null", R"(null)", "", 0},
        {"numbers for texts", R"({"name": 42, "team": 1.5, "stats": [{"label": 7, "val": 2.5}]})", "42", 1},
        {"other types for texts", R"({"name": true, "team": {}, "photo": [], "stats": [{"label": null}]})",
         "", 0},
        {"stats not a list", R"({"name": "A", "stats": {"label": "ERA"}})", "A", 0},
        {"rows not objects", R"({"name": "A", "stats": ["ERA", 3, null, [], {"label": "SO"}]})", "A", 1},
        {"six rows", R"({"stats": [{"label": "A"}, {"label": "B"}, {"label": "C"}, {"label": "D"},
                                   {"label": "E"}, {"label": "F"}]})",
         "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pp::PerfilPitcher p = pp::leer_perfil(Json::parse(c.json));
        EXPECT_EQ(p.name, c.want_name);
        EXPECT_EQ(p.stats.size(), c.want_rows);
    }
    const pp::PerfilPitcher numbers =
        pp::leer_perfil(Json::parse(R"({"stats": [{"label": 7, "val": 2.5}]})"));
    EXPECT_EQ(numbers.stats[0].label, "7");
    EXPECT_EQ(numbers.stats[0].val, "2.5");
}

TEST(PerfilPitcher, Percentages) {
    struct Case {
        const char* pct;  // JSON text of the stored value
        double want;
    };
    const Case cases[] = {
        {"85", 85},     {"85.5", 85.5},       {"0", 0},        {"150", 150},    {"-10", -10}, {"1e6", 1e6},
        {"\"60\"", 60}, {"\" 60.5 \"", 60.5}, {"\"85%\"", 50}, {"\"abc\"", 50}, {"\"\"", 50}, {"true", 50},
        {"null", 50},   {"[]", 50},           {"\"nan\"", 50}, {"\"inf\"", 50},
    };
    for (const Case& c : cases) {
        const Json record = Json::parse(std::string(R"({"stats": [{"label": "X", "pct": )") + c.pct + "}]}");
        EXPECT_EQ(pp::leer_perfil(record).stats.at(0).pct, c.want) << c.pct;
    }
}

TEST(PerfilPitcher, FillLength) {
    EXPECT_FLOAT_EQ(pp::largo_relleno(100), 0.14f);
    EXPECT_FLOAT_EQ(pp::largo_relleno(150), 0.21f);  // past the track's end and the card's edge
    EXPECT_EQ(pp::largo_relleno(0), 0.0f);
    EXPECT_EQ(pp::largo_relleno(-10), 0.0f);  // a negative percentage draws no fill
    EXPECT_FLOAT_EQ(pp::largo_relleno(1e300), 0.14f * 10);
    EXPECT_TRUE(std::isfinite(pp::largo_relleno(1e300)));
}

TEST(PerfilPitcher, BarColours) {
    const Color cyan = c255(0, 255, 255);
    const Color pink = c255(255, 0, 127);
    struct Case {
        const char* text;
        Color want;
    };
    const Case cases[] = {
        {"FF007F", pink},          {"ff007f", pink},   {"#FF007F", pink}, {"  FF007F ", pink},
        {"FF007Fzz", pink},        {"", cyan},         {"#", cyan},       {"red", cyan},
        {"FF007", cyan},           {"##FF007F", cyan}, {"GG007F", cyan},  {"FF 07F", cyan},
        {"000000", c255(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_color(pp::color_stat(c.text), c.want);
    }
    // A colour stored as another type draws the default, a number as its digits.
    const auto colour_of = [](const char* stored) {
        return pp::leer_perfil(
                   Json::parse(std::string(R"({"stats": [{"label": "X", "color": )") + stored + "}]}"))
            .stats.at(0)
            .color;
    };
    expect_color(colour_of("null"), cyan);
    expect_color(colour_of("[1]"), cyan);
    expect_color(colour_of("123456"), c255(0x12, 0x34, 0x56));
}
