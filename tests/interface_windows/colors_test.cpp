// The colour texts of the settings windows and their file-name rules, as tables of cases.
#include <gtest/gtest.h>

#include "quorvex/engine/math.hpp"
#include "quorvex/interface_windows/colors.hpp"
#include "text_rules.hpp"

namespace quorvex::interface_windows {
namespace {

using engine::color::rgba255;

TEST(Colors, ToHexCutsEachComponentAndDropsAlpha) {
    EXPECT_EQ(to_hex(rgba255(30, 30, 34, 230)), "#1e1e22");  // "Dark Glass" panel
    EXPECT_EQ(to_hex(rgba255(245, 245, 250, 240)), "#f5f5fa");
    EXPECT_EQ(to_hex({1, 1, 1, 0}), "#ffffff");
    EXPECT_EQ(to_hex({0.5f, 0.999f, 0.0039f, 1}), "#7ffe00");  // 127.5, 254.7, 0.99: cut, not rounded
    EXPECT_EQ(to_hex({-0.2f, 1.5f, NAN, 1}), "#00ff00");       // out of range: the nearest bound
    // Every colour given on the 0 to 255 scale comes back as its own digits.
    for (int k = 0; k < 256; ++k) {
        char want[8];
        std::snprintf(want, sizeof want, "#%02x%02x%02x", k, 255 - k, k);
        EXPECT_EQ(to_hex(rgba255(k, 255 - k, k)), want) << k;
    }
}

TEST(Colors, ContrastIsTheWeightedBrightnessAgainst140) {
    struct Case {
        const char* background;
        const char* text;
    };
    const Case cases[] = {
        {"#1e1e22", "#FFFFFF"}, {"#f5f5fa", "#000000"}, {"#8c8c8c", "#000000"},  // 140: black
        {"#8b8b8b", "#FFFFFF"},                                                  // 139: white
        {"00FF00", "#000000"},  {"#FF0000", "#FFFFFF"}, {"#0000ff", "#FFFFFF"},   {"##ffffff", "#000000"},
        {"#fff", "#FFFFFF"},    {"", "#FFFFFF"},        {"#ffffff00", "#FFFFFF"}, {"#gggggg", "#FFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(get_contrast(c.background), c.text) << c.background;
}

TEST(Colors, LightenAndDarkenPerChannel) {
    EXPECT_EQ(lighten("#1e1e22", 60), "#5a5a5e");
    EXPECT_EQ(lighten("#1E1E22"), "#46464a");  // 40 by default
    EXPECT_EQ(lighten("f5f5fa", 25), "#ffffff");
    EXPECT_EQ(darken("#f5f5fa", 0.5), "#7a7a7d");
    EXPECT_EQ(darken("#0A0B0C"), "#070708");   // 0.7 by default, cut
    EXPECT_EQ(lighten("red", 10), "#0a0a0a");  // not a colour: black
}

TEST(TextRules, FileNamesAndTheirCuts) {
    EXPECT_EQ(nombre_base("/home/op/logos/liga.png"), "liga.png");
    EXPECT_EQ(nombre_base("C:\\logos\\liga.png"), "liga.png");
    EXPECT_EQ(nombre_base("logo ulvo.png"), "logo ulvo.png");
    EXPECT_EQ(nombre_base("/carpeta/"), "");

    const std::string name22 = "abcdefghij0123456789.p";  // 22 characters
    EXPECT_EQ(cortar(name22, 25), name22);
    EXPECT_EQ(cortar(name22, 20), "abcdefghij0123456789...");
    EXPECT_EQ(cortar(name22, 22), name22);  // exactly the limit: whole
    // Characters, not bytes: 30 accented letters stay whole at 30, and the 31st is cut.
    std::string accented;
    for (int i = 0; i < 31; ++i) accented += "á";
    EXPECT_EQ(cortar(accented, 30), accented.substr(0, 60) + "...");
    EXPECT_EQ(cortar(accented.substr(0, 60), 30), accented.substr(0, 60));
}

}  // namespace
}  // namespace quorvex::interface_windows
