// "Editor de Tema" driven by its widgets: the start and reset sets, what is stored and how the
// stadium is recoloured.
#include <QPushButton>
#include <QTest>

#include "editor_tema.hpp"
#include "support.hpp"

namespace quorvex::interface_windows {
namespace {

using testing::child;
using testing::click;
using testing::pixel_of;

class EditorTemaTest : public testing::WindowsTest {
protected:
    std::unique_ptr<EditorTema> open() {
        return testing::shown_window<EditorTema>(ctx(), testing::dark_menu());
    }
    std::string shown(EditorTema& w, const char* key) {
        return pixel_of(*child<QPushButton>(w, (std::string("color_") + key).c_str()), 4, 4);
    }
};

TEST_F(EditorTemaTest, StartsFromTheStadiumsColoursAndWritesNothingUntilAChange) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Editor de Tema");
    EXPECT_GE(w->height(), 420);
    EXPECT_EQ(shown(*w, "pasto"), "#2e5c31");
    EXPECT_EQ(shown(*w, "lineas"), "#ffffff");  // white fence lines
    EXPECT_EQ(shown(*w, "cielo"), "#000000");   // a black sky
    EXPECT_TRUE(writes() == 0);

    color_answers = {"#336699"};
    click(*w, "color_infield");
    EXPECT_EQ(color_requests, std::vector<std::string>{"Seleccionar Color #8F653C"});
    EXPECT_EQ(saved()["custom_field_theme"].dump(),
              R"({"pasto":"#2E5C31","infield":"#336699","circulos":"#7A5230","barda":"#0B2410",)"
              R"("lineas":"#FFFFFF","cielo":"#000000"})");
    // Another field theme is current: the custom colours change, the stadium's look does not.
    EXPECT_EQ(calls,
              std::vector<std::string>{
                  R"(set_tema_personalizado {"barda":"#0B2410","cielo":"#000000","circulos":"#7A5230",)"
                  R"("infield":"#336699","lineas":"#FFFFFF","pasto":"#2E5C31"})"});
}

TEST_F(EditorTemaTest, ResetGivesYellowLinesAndALightBlueSkyAndRecoloursAtOnce) {
    auto w = open();
    click(*w, "btn_restablecer");
    EXPECT_EQ(saved()["custom_field_theme"]["lineas"], "#FFFF00");
    EXPECT_EQ(saved()["custom_field_theme"]["cielo"], "#87CEEB");
    EXPECT_EQ(saved()["custom_field_theme"].size(), 6u);
    EXPECT_EQ(shown(*w, "lineas"), "#ffff00");
    EXPECT_EQ(shown(*w, "cielo"), "#87ceeb");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("set_tema_personalizado ", 0), 0u) << calls[0];

    color_answers = {std::nullopt};
    click(*w, "color_pasto");
    EXPECT_EQ(writes(), 1);  // a cancelled chooser leaves everything
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(w->isVisible());  // no rebuild, the window stays
}

TEST_F(EditorTemaTest, StoredEntriesOfAnyShapeLieOverTheStartValues) {
    config["custom_field_theme"] = {{"cielo", "#112233"}, {"pasto", 5}, {"nieve", "#ffffff"}};
    auto w = open();
    EXPECT_EQ(shown(*w, "cielo"), "#112233");
    EXPECT_EQ(shown(*w, "pasto"), "#ffffff");  // not a colour text: shown white
    EXPECT_EQ(shown(*w, "barda"), "#0b2410");  // not stored: its start value
    color_answers = {"#010203"};
    click(*w, "color_barda");
    EXPECT_EQ(saved()["custom_field_theme"].dump(),
              R"({"pasto":5,"infield":"#8F653C","circulos":"#7A5230","barda":"#010203","lineas":"#FFFFFF",)"
              R"("cielo":"#112233","nieve":"#ffffff"})");
    // The stadium is handed the colour texts only.
    EXPECT_EQ(calls.back().find("\"pasto\""), std::string::npos);

    config["custom_field_theme"] = nlohmann::ordered_json::array({1, 2});
    auto again = open();
    EXPECT_EQ(shown(*again, "cielo"), "#000000");
}

}  // namespace
}  // namespace quorvex::interface_windows
