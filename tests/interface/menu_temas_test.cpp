// What the settings menu re-applies to the stadium at every build, read from the configuration:
// the fence logos into the five slots, the field theme and the custom field colours.
#include "menu_temas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mt = quorvex::interface::menu_temas;
using Json = nlohmann::ordered_json;

namespace {

// "path@slot" for each application, "path@all" for one image in all five slots.
std::string applied(const char* config) {
    std::string out;
    for (const mt::LogoBarda& l : mt::logos_de_barda(Json::parse(config))) {
        if (!out.empty()) out += ", ";
        out += l.ruta + "@" + (l.slot ? std::to_string(*l.slot) : "all");
    }
    return out;
}

}  // namespace

TEST(MenuTemas, FenceLogosIntoTheFiveSlots) {
    struct Case {
        const char* name;
        const char* config;
        const char* want;
    };
    const Case cases[] = {
        {"nothing stored: the default in all five", R"({})", "logo ulvo.png@all"},
        {"logo_barda in all five", R"({"logo_barda": "club.png"})", "club.png@all"},
        {"logos_barda wins over logo_barda",
         R"({"logo_barda": "club.png", "logos_barda": ["a", "b", "c", "d", "e"]})",
         "a@0, b@1, c@2, d@3, e@4"},
        {"a shorter list leaves the other slots alone", R"({"logos_barda": ["a", "b"]})", "a@0, b@1"},
        {"entries past the fifth are passed over", R"({"logos_barda": ["a", "b", "c", "d", "e", "f", "g"]})",
         "a@0, b@1, c@2, d@3, e@4"},
        {"an entry that is not a text keeps its slot", R"({"logos_barda": ["a", 3, null, "d", "e"]})",
         "a@0, d@3, e@4"},
        {"an empty list changes no slot", R"({"logos_barda": []})", ""},
        {"a logos_barda that is not a list counts as absent",
         R"({"logos_barda": "x.png", "logo_barda": "club.png"})", "club.png@all"},
        {"a logo_barda that is not a text gives the default", R"({"logo_barda": 5})", "logo ulvo.png@all"},
    };
    for (const Case& c : cases) EXPECT_EQ(applied(c.config), c.want) << c.name;
}

TEST(MenuTemas, StoredFieldTheme) {
    EXPECT_EQ(mt::tema_campo_guardado(Json::parse(R"({})")), "Clásico");
    EXPECT_EQ(mt::tema_campo_guardado(Json::parse(R"({"tema_campo": "Synthwave"})")), "Synthwave");
    EXPECT_EQ(mt::tema_campo_guardado(Json::parse(R"({"tema_campo": 3})")), "Clásico");
    EXPECT_EQ(mt::tema_campo_guardado(Json::parse(R"([])")), "Clásico");
}

TEST(MenuTemas, StoredCustomFieldColoursKeepOnlyTexts) {
    const auto colores = mt::colores_campo_guardados(
        Json::parse(R"({"custom_field_theme": {"pasto": "#112233", "cielo": 7, "barda": "#445566"}})"));
    EXPECT_EQ(colores, (std::map<std::string, std::string>{{"barda", "#445566"}, {"pasto", "#112233"}}));
    EXPECT_TRUE(mt::colores_campo_guardados(Json::parse(R"({})")).empty());
    EXPECT_TRUE(mt::colores_campo_guardados(Json::parse(R"({"custom_field_theme": ["#112233"]})")).empty());
}
