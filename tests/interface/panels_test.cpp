// Movable panels and titles driven by the pointer as the operator would: their places, scales and
// pin states in ui_config.json, byte for byte, and what a stored table of another shape does.
#include <gtest/gtest.h>

#include "interface_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/interface/panel_master.hpp"

namespace quorvex::interface {
namespace {

using engine::Vec2;
using testing::InterfaceTest;

class PanelTest : public InterfaceTest {
protected:
    PanelMaster& panel(std::string_view key) {
        for (const auto& p : manager->paneles()._instances())
            if (auto* pm = dynamic_cast<PanelMaster*>(p.get()); pm != nullptr && pm->key_name == key)
                return *pm;
        throw std::runtime_error("no panel " + std::string(key));
    }
    TextoArrastrable& title(std::string_view key) {
        return *static_cast<TextoArrastrable*>(named(*manager->admin_ui(), key).at(0));
    }
    // Press at `from`, move to `to` over a few frames, release.
    void drag(Vec2 from, Vec2 to) {
        app->inject_pointer(from);
        app->inject_key("left mouse", engine::KeyAction::Press);
        frame();
        for (int i = 1; i <= 4; ++i) {
            app->inject_pointer(from + (to - from) * (static_cast<float>(i) / 4.0f));
            frame();
        }
        app->inject_key("left mouse", engine::KeyAction::Release);
        frame();
    }
};

TEST_F(PanelTest, PlusTwiceAndPlusThenMinusStoreRoundedScalesAtTheEndOfTheFile) {
    make_and_render();
    click_at(centre_of(*panel("left_panel").b_plus));
    click_at(centre_of(*panel("left_panel").b_plus));
    EXPECT_EQ(file_text(),
              "{\n"
              "    \"theme\": \"Dark Glass\",\n"
              "    \"positions\": {},\n"
              "    \"scales\": {\n"
              "        \"left_panel\": 1.21\n"
              "    },\n"
              "    \"pinned\": {},\n"
              "    \"hora_sol\": 12.0\n"
              "}");
    click_at(centre_of(*panel("right_panel").b_plus));
    click_at(centre_of(*panel("right_panel").b_minus));
    EXPECT_EQ(Json::parse(file_text())["scales"]["right_panel"], 0.99);
    EXPECT_FLOAT_EQ(panel("left_panel").scale().x, 1.21f);
}

TEST_F(PanelTest, ADropStoresThePlaceEvenWithoutAMoveAndADragMovesByThePointer) {
    make_and_render();
    const Vec2 on_background = Vec2(panel("pitch_panel").world_position()) + Vec2(-0.1f, 0.1f);
    click_at(on_background);
    EXPECT_EQ(Json::parse(file_text())["positions"]["pitch_panel"], Json::parse("[0.68, -0.275]"));
    drag(on_background, on_background + Vec2(-0.2004f, 0.1f));
    EXPECT_EQ(Json::parse(file_text())["positions"]["pitch_panel"], Json::parse("[0.48, -0.175]"));
    // The next build, in another theme, puts it there.
    manager->set_tema("Cyber Neon");
    EXPECT_NEAR(panel("pitch_panel").x(), 0.48f, 1e-6f);
    EXPECT_NEAR(panel("pitch_panel").y(), -0.175f, 1e-6f);
}

TEST_F(PanelTest, APressOnAButtonOrATitleStartsNoPanelDrag) {
    make_and_render();
    PanelMaster& monitor = panel("left_panel");
    const Vec2 start(monitor.position());
    TextoArrastrable& t = title("txt_monitor");
    drag(centre_of(t), centre_of(t) + Vec2(0.1f, -0.05f));
    EXPECT_EQ(Vec2(monitor.position()), start);
    EXPECT_NEAR(t.x(), 0.1f, 1e-4f);
    EXPECT_NEAR(t.y(), 0.21f, 1e-4f);
    // Stored relative to its panel, under its own key; the panel's place is not written.
    const Json stored = Json::parse(file_text());
    EXPECT_EQ(stored["positions"]["txt_monitor"], Json::parse("[0.1, 0.21]"));
    EXPECT_FALSE(stored["positions"].contains("left_panel"));
    drag(centre_of(*manager->cam_buttons()[0]), centre_of(*manager->cam_buttons()[0]) + Vec2(0.1f, 0.1f));
    EXPECT_EQ(Vec2(panel("right_panel").position()), Vec2(0.68f, 0.18f));
}

TEST_F(PanelTest, TheWheelResizesATitleUntilTheNextBuildOnly) {
    make_and_render();
    app->inject_pointer(centre_of(title("txt_3d")));
    app->inject_scroll(1);
    frame();
    EXPECT_FLOAT_EQ(title("txt_3d").scale().x, 1.1f * 1.05f);
    app->inject_scroll(-1);
    frame();
    EXPECT_FLOAT_EQ(title("txt_3d").scale().x, 1.1f * 1.05f * 0.95f);
    manager->renderizar();
    EXPECT_FLOAT_EQ(title("txt_3d").scale().x, 1.1f);
}

TEST_F(PanelTest, PinningStoresTheStateAndMovesThePanelToTheInterfaceLayer) {
    make_and_render();
    PanelMaster& card = panel("pitch_panel");
    click_at(centre_of(*card.b_pin));
    EXPECT_TRUE(card.is_pinned());
    EXPECT_EQ(card.parent(), &app->ui());
    EXPECT_EQ(card.b_pin->color(), PANEL_PIN_COLOR);
    EXPECT_EQ(Json::parse(file_text())["pinned"]["pitch_panel"], true);
    click_at(centre_of(*card.b_pin));
    EXPECT_FALSE(card.is_pinned());
    EXPECT_EQ(card.parent(), manager->admin_ui().get());
    EXPECT_EQ(card.b_pin->color(), PANEL_BUTTON_COLOR);
    EXPECT_EQ(Json::parse(file_text())["pinned"]["pitch_panel"], false);
}

TEST_F(PanelTest, StoredPlacesScalesAndPinsComeBackAndAPinnedPanelMovesAMomentLater) {
    write_config(R"({"theme": "Oceanic Blue", "positions": {"left_panel": [0.1, 0.05], "txt_3d": [0.01, 0.1]},
                     "scales": {"left_panel": 1.21}, "pinned": {"right_panel": true}})");
    make_and_render();
    EXPECT_EQ(Vec2(panel("left_panel").position()), Vec2(0.1f, 0.05f));
    EXPECT_FLOAT_EQ(panel("left_panel").scale().x, 1.21f);
    EXPECT_EQ(Vec2(title("txt_3d").position()), Vec2(0.01f, 0.1f));
    PanelMaster& views = panel("right_panel");
    EXPECT_TRUE(views.is_pinned());
    EXPECT_EQ(views.b_pin->color(), PANEL_PIN_COLOR);
    EXPECT_EQ(views.parent(), manager->admin_ui().get());
    frame(0.02);
    EXPECT_EQ(views.parent(), &app->ui());
    EXPECT_EQ(views.original_parent.get(), manager->admin_ui().get());

    // Two rebuilds before a frame (a settings window holding the loop): only the last one's pinned
    // panel moves, and the first one's delayed move finds its panel gone.
    manager->renderizar();
    manager->renderizar();
    frame(0.02);
    EXPECT_EQ(panel("right_panel").parent(), &app->ui());
    for (const auto& p : manager->paneles()._instances()) EXPECT_TRUE(p);  // this build's only
}

TEST_F(PanelTest, ControlsOfOnePanelOrAllHideAndDisableTogetherWithExtraControls) {
    make_and_render();
    PanelMaster& card = panel("pitch_panel");
    engine::Button& extra = engine::spawn<engine::Button>("x", &card);
    card.extra_controls.emplace_back(extra);
    engine::Button& gone = engine::spawn<engine::Button>("y", &card);
    card.extra_controls.emplace_back(gone);
    gone.destroy();
    manager->paneles().toggle_all_controls(false);
    for (engine::Entity* e :
         {static_cast<engine::Entity*>(card.b_plus), static_cast<engine::Entity*>(card.b_minus),
          static_cast<engine::Entity*>(card.b_pin), static_cast<engine::Entity*>(&extra)}) {
        EXPECT_FALSE(e->visible());
        EXPECT_FALSE(e->enabled());
    }
    manager->paneles().toggle_all_controls(true);
    EXPECT_TRUE(extra.enabled() && extra.visible() && card.b_pin->enabled());
    click_at(centre_of(*card.b_pin));
    manager->paneles().hide_unpinned();
    EXPECT_TRUE(card.enabled());
    EXPECT_FALSE(panel("left_panel").enabled() || panel("left_panel").visible());
    manager->paneles().show_all();
    EXPECT_TRUE(panel("left_panel").enabled() && panel("left_panel").visible());
}

TEST_F(PanelTest, TablesOfAnotherShapeCountAsAbsentAndAreReplacedByTheFirstWrite) {
    write_config(R"({"positions": 5, "scales": {"left_panel": "big", "right_panel": -2},
                     "pinned": {"left_panel": 1}, "video_settings": []})");
    make_and_render();
    EXPECT_EQ(Vec2(panel("left_panel").position()), Vec2(-0.45f, 0.05f));
    EXPECT_FLOAT_EQ(panel("left_panel").scale().x, 1.0f);
    EXPECT_FLOAT_EQ(panel("right_panel").scale().x, 1.0f);
    EXPECT_FALSE(panel("left_panel").is_pinned());
    click_at(Vec2(panel("left_panel").world_position()) + Vec2(0.2f, 0.1f));
    const Json stored = Json::parse(file_text());
    EXPECT_EQ(stored["positions"], Json::parse(R"({"left_panel": [-0.45, 0.05]})"));
    EXPECT_EQ(stored["scales"]["left_panel"], "big");  // untouched until a scale is stored
}

TEST_F(PanelTest, PlacesOffTheWindowAndScalesOutOfRangeAreReadAsTheNearestUsableOnes) {
    // Headless the window is 1280 x 720: the interface layer spans x -0.889 .. 0.889 and y -0.5 ..
    // 0.5, the title bar its top 0.05. A panel whose buttons are not inside the window below the
    // title bar comes back whole inside it; on an axis where it is larger than that, its right or
    // top edge lies on the window's.
    const char* stored = R"({"theme": "Dark Glass",
        "positions": {"left_panel": [1e9, 1e9], "pitch_panel": [-1e9, -1e9], "time_panel_v3": [1e39, 0],
                      "txt_monitor": [1e9, -1e9], "pitcher_panel": [-0.3, 0.1]},
        "scales": {"pitcher_panel": 1e9, "time_panel_v3": 0.001, "right_panel": 0.25, "pitch_panel": 5.01},
        "pinned": {"pitch_panel": true}})";
    write_config(stored);
    make_and_render();
    frame(0.02);  // the pinned one moves to the interface layer, where it keeps its place
    struct Case {
        const char* key;
        Vec2 place;
        float scale;
    };
    const Case cases[] = {
        {"left_panel", {0.889f - 0.375f, 0.45f - 0.3f}, 1.0f},     // 0.75 x 0.6
        {"pitch_panel", {-0.889f + 0.75f, 0.45f - 1.125f}, 5.0f},  // 1.5 x 2.25: too high
        {"pitcher_panel", {-0.889f + 0.7f, 0.45f - 1.25f}, 5.0f},  // 1.4 x 2.5: too high
        {"time_panel_v3", {0.889f - 0.03f, 0.0f}, 0.2f},           // 0.06 x 0.026
        {"right_panel", {0.68f, 0.18f}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_NEAR(panel(c.key).world_position().x, c.place.x, 1e-3f);
        EXPECT_NEAR(panel(c.key).world_position().y, c.place.y, 1e-3f);
        EXPECT_FLOAT_EQ(panel(c.key).scale().x, c.scale);
    }
    // A title stays on its panel's background: at its corner.
    EXPECT_EQ(Vec2(title("txt_monitor").position()), Vec2(0.375f, -0.3f));
    // The file keeps what it holds (the rebuild writes the hour of the day, nothing else changes).
    Json kept = Json::parse(file_text());
    kept.erase("hora_sol");
    EXPECT_EQ(kept, Json::parse(stored));

    // The monitor's buttons are in reach, and it is grabbed right of its preview and dragged.
    click_at(centre_of(*panel("left_panel").b_minus));
    EXPECT_EQ(Json::parse(file_text())["scales"]["left_panel"], 0.9);
    drag({0.84f, 0.15f}, {0.64f, 0.0f});
    EXPECT_NEAR(panel("left_panel").x(), 0.514f - 0.2f, 1e-3f);
    EXPECT_NEAR(panel("left_panel").y(), 0.0f, 1e-3f);
    EXPECT_EQ(Json::parse(file_text())["positions"]["left_panel"], Json::parse("[0.314, 0.0]"));
}

// Every panel stored at one place far right of the window and below it: each comes back whole at
// the window's bottom right corner, so the strike-zone card's "Añadir Pitcheo" counts a pitch and
// the card is dragged away from the others.
TEST_F(PanelTest, PanelsStoredAtOneFarCornerComeBackWholeWithTheirControlsInReach) {
    write_config(R"({"positions": {"left_panel": [1e308, -1e308], "right_panel": [1e308, -1e308],
        "pitch_panel": [1e308, -1e308], "pitcher_panel": [1e308, -1e308], "time_panel_v3": [1e308, -1e308]}})");
    make_and_render();
    // Right edge on 0.889, bottom edge on -0.5.
    const std::pair<const char*, Vec2> places[] = {{"left_panel", {0.514f, -0.2f}},
                                                   {"right_panel", {0.739f, -0.275f}},
                                                   {"pitch_panel", {0.739f, -0.275f}},
                                                   {"pitcher_panel", {0.749f, -0.25f}},
                                                   {"time_panel_v3", {0.739f, -0.435f}}};
    for (const auto& [key, place] : places) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(panel(key).x(), place.x, 1e-3f);
        EXPECT_NEAR(panel(key).y(), place.y, 1e-3f);
    }
    manager->proponer_pitcheo(0.1f, 0.95f, true);
    frame();
    click_at(centre_of(*manager->btn_confirm_pitch()));
    EXPECT_EQ(manager->conteo().s, 1);
    // The rebuilt card, in front at the corner, dragged by its background.
    drag({0.6f, -0.3f}, {0.3f, 0.1f});
    EXPECT_NEAR(panel("pitch_panel").x(), 0.739f - 0.3f, 1e-3f);
    EXPECT_NEAR(panel("pitch_panel").y(), -0.275f + 0.4f, 1e-3f);
}

// A panel left hanging off the window's left and bottom edges, its buttons inside, stays where it
// was left and its buttons work.
TEST_F(PanelTest, APanelLeftPartlyOffWithItsButtonsInsideStaysThere) {
    // The strike-zone card, 0.3 x 0.45: its top right corner at (-0.65, -0.175).
    write_config(R"({"positions": {"pitch_panel": [-0.8, -0.4]}})");
    make_and_render();
    EXPECT_EQ(Vec2(panel("pitch_panel").position()), Vec2(-0.8f, -0.4f));
    click_at(centre_of(*panel("pitch_panel").b_minus));
    EXPECT_EQ(Json::parse(file_text())["scales"]["pitch_panel"], 0.9);
}

// + and - stop at the scales that a stored one is read within: 0.2 and 5.
TEST_F(PanelTest, PlusAndMinusStopAtTheEndsOfTheUsableScales) {
    make_and_render();
    // From 1, 15 presses of - give 0.206; the 16th and 17th stop at 0.2 (0.9^16 would be 0.185).
    for (int i = 1; i <= 17; ++i) click_at(centre_of(*panel("right_panel").b_minus));
    EXPECT_EQ(Json::parse(file_text())["scales"]["right_panel"], 0.2);
    EXPECT_FLOAT_EQ(panel("right_panel").scale().x, 0.2f);
    // From 4.8 (a rebuild puts the top right corner of the grown panel inside the window), +
    // stops at 5.
    manager->configuracion().set_escala("right_panel", 4.8);
    manager->renderizar();
    for (int i = 1; i <= 2; ++i) click_at(centre_of(*panel("right_panel").b_plus));
    EXPECT_EQ(Json::parse(file_text())["scales"]["right_panel"], 5.0);
    EXPECT_FLOAT_EQ(panel("right_panel").scale().x, 5.0f);
}

}  // namespace
}  // namespace quorvex::interface
