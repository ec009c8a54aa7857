// The settings menu in the overlay (its background taking the clicks meant for what lies behind it),
// and what it re-applies to the stadium at every build from the configuration: the fence logos into
// the five slots, the field theme and the custom field colours.
#include "menu_temas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// --- the menu in the overlay --------------------------------------------------------------------

#include "constructores.hpp"
#include "interface_fixture.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "temas.hpp"

#include <fstream>

namespace quorvex::interface {
namespace {

using engine::Entity;
using engine::Vec2;

class MenuTest : public testing::InterfaceTest {
protected:
    // The menu's entity of that name (the header root holds the menu and the logo button).
    Entity& part(std::string_view name) const { return *named(*manager->header_ui(), name).at(0); }
    engine::Button& button(std::string_view name) const { return dynamic_cast<engine::Button&>(part(name)); }
    std::string text_of(std::string_view name) const {
        return dynamic_cast<engine::Text&>(part(name)).text();
    }
    // Clicks the entry of a theme list, opening the list first.
    void choose(const char* list_button, const char* list, std::string_view entry) {
        click_at(centre_of(part(list_button)));
        for (Entity* e : part(list).children())
            if (auto* b = dynamic_cast<engine::Button*>(e); b != nullptr && b->text() == entry) {
                click_at(centre_of(*b));
                return;
            }
        FAIL() << "no entry " << entry;
    }
    Json stored() const { return Json::parse(file_text()); }
    engine::Color sky_tint() const { return app->scene().first_of<engine::Sky>()->color(); }
};

TEST_F(MenuTest, EscapeAndTheHeaderLogoOpenAndCloseTheSameMenu) {
    make_and_render();
    Entity& menu = *manager->overlay().config_panel;
    EXPECT_FALSE(menu.enabled());
    EXPECT_EQ(menu.parent(), manager->header_ui().get());  // Tab and P leave it alone
    manager->toggle_config_panel();
    EXPECT_TRUE(menu.enabled());
    click_at(centre_of(part("logo_btn")));
    EXPECT_FALSE(menu.enabled());
    click_at(centre_of(part("logo_btn")));
    EXPECT_TRUE(menu.enabled());
    manager->toggle_config_panel();
    EXPECT_FALSE(menu.enabled());
}

// Whether `p` lies on the box that `e` draws (a quad of its scale, centred on its place).
bool inside(const Entity& e, Vec2 p) {
    const engine::Mat4 m = e.world_matrix();
    const Vec2 centre(m[3]), half(std::abs(m[0][0]) / 2, std::abs(m[1][1]) / 2);
    return std::abs(p.x - centre.x) < half.x && std::abs(p.y - centre.y) < half.y;
}

// The open menu's background, from (-0.9, 0.435) to (-0.6, -0.215), lies over the monitor panel
// and the left end of its "Manual de Controles": a click on the background there reaches neither
// (the panel's place is not stored, the help panel stays hidden) and leaves the menu open; with
// the menu closed the same clicks do reach them.
TEST_F(MenuTest, TheOpenMenusBackgroundTakesTheClicksMeantForWhatLiesBehind) {
    write_config(R"({"theme": "Dark Glass"})");
    make_and_render();
    Entity& menu = *manager->overlay().config_panel;
    Entity& help = *manager->overlay().help_master;
    const Entity& help_button = *named(*manager->admin_ui(), "btn_ayuda").at(0);
    const Entity& monitor = *named(*manager->admin_ui(), "left_panel").at(0);
    const Vec2 on_the_panel{-0.75f, 0.215f};          // between the two theme rows
    const Vec2 on_the_help_button{-0.6125f, -0.18f};  // right of "[Cámara]"
    manager->toggle_config_panel();
    for (const Vec2 p : {on_the_panel, on_the_help_button}) {
        ASSERT_TRUE(p.x > -0.9f && p.x < -0.6f && p.y > -0.215f && p.y < 0.435f);
        for (const Entity* e : menu.descendants()) {
            if (dynamic_cast<const engine::Button*>(e) != nullptr && e->enabled_in_tree()) {
                ASSERT_FALSE(inside(*e, p)) << "a control of the menu lies there: " << e->name();
            }
        }
    }
    ASSERT_TRUE(inside(*dynamic_cast<const PanelMaster&>(monitor).quad, on_the_panel));
    ASSERT_TRUE(inside(help_button, on_the_help_button));

    click_at(on_the_panel);
    click_at(on_the_help_button);
    EXPECT_FALSE(manager->configuracion().lugar("left_panel"));
    EXPECT_FALSE(help.enabled());
    EXPECT_TRUE(menu.enabled());

    manager->toggle_config_panel();
    click_at(on_the_panel);
    EXPECT_TRUE(manager->configuracion().lugar("left_panel"));
    click_at(on_the_help_button);
    EXPECT_TRUE(help.enabled());
}

TEST_F(MenuTest, AFieldThemeRecoloursAtOnceIsStoredAndKeepsTheMenuOpenWithoutARebuild) {
    build_stadium();
    make_and_render();
    const Entity* operator_panels = manager->admin_ui().get();
    manager->toggle_config_panel();
    choose("btn_campo", "campo_lista", "Synthwave");
    EXPECT_EQ(manager->tema_campo_actual(), "Synthwave");
    EXPECT_EQ(text_of("txt_campo"), "Synthwave");
    EXPECT_EQ(sky_tint(), engine::color::from_hex("#120424"));
    EXPECT_EQ(stored()["tema_campo"], "Synthwave");
    EXPECT_TRUE(manager->overlay().config_panel->enabled());
    EXPECT_FALSE(part("campo_lista").enabled());
    EXPECT_EQ(manager->admin_ui().get(), operator_panels);
    EXPECT_EQ(theme_changes, 0);
    EXPECT_FALSE(manager->overlay().time_panel->enabled());
}

TEST_F(MenuTest, BackToClasicoShowsTheTimeOfDayButKeepsTheThemesLightUntilARebuild) {
    write_config(R"({"tema_campo": "Oscuro", "hora_sol": 22.0})");
    build_stadium();
    make_and_render();
    EXPECT_FALSE(manager->overlay().time_panel->enabled());
    manager->toggle_config_panel();
    choose("btn_campo", "campo_lista", "Clásico");
    EXPECT_TRUE(manager->overlay().time_panel->enabled());
    EXPECT_EQ(sky_tint(), engine::color::white);  // plain daylight
    manager->set_tema(manager->tema_actual());    // a rebuild applies the stored night
    EXPECT_LT(sky_tint().r, 0.2f);
}

TEST_F(MenuTest, AnInterfaceThemeChoiceRebuildsAndTheNewMenuIsClosed) {
    make_and_render();
    for (const char* theme : {"Cyber Neon", "Cyber Neon"}) {  // the current one rebuilds too
        SCOPED_TRACE(theme);
        const int before = theme_changes;
        manager->toggle_config_panel();
        choose("btn_tema", "tema_lista", theme);
        EXPECT_EQ(theme_changes, before + 1);
        EXPECT_EQ(stored()["theme"], theme);
        EXPECT_EQ(text_of("txt_tema"), theme);
        EXPECT_FALSE(manager->overlay().config_panel->enabled());
        EXPECT_FALSE(part("tema_lista").enabled());
    }
}

TEST_F(MenuTest, EditButtonsShowOnlyBesidePersonalizadoAndNarrowTheirThemeButton) {
    struct Case {
        const char* config;
        bool ui_edit, field_edit;
    };
    const Case cases[] = {
        {R"({"theme": "Dark Glass", "tema_campo": "Clásico"})", false, false},
        {R"({"theme": "Personalizado", "tema_campo": "Clásico"})", true, false},
        {R"({"theme": "Light Pro", "tema_campo": "Personalizado"})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        write_config(c.config);
        make_and_render();
        for (const auto& [edit, row, name, shown] :
             {std::tuple{"btn_edit_ui", "btn_tema", "txt_tema", c.ui_edit},
              std::tuple{"btn_edit", "btn_campo", "txt_campo", c.field_edit}}) {
            EXPECT_EQ(part(edit).enabled(), shown) << edit;
            EXPECT_FLOAT_EQ(part(row).scale().x, shown ? 0.16f : 0.25f) << row;
            EXPECT_FLOAT_EQ(part(row).x(), shown ? -0.045f : 0.0f) << row;
            EXPECT_FLOAT_EQ(part(name).x(), shown ? -0.045f : 0.0f) << name;
        }
    }
    // Choosing the custom field theme from the list brings its edit button.
    make_and_render();
    manager->toggle_config_panel();
    choose("btn_campo", "campo_lista", "Personalizado");
    EXPECT_TRUE(part("btn_edit").enabled());
}

TEST_F(MenuTest, TheCounterButtonsTextFollowsItsClicksAndTheNextRebuildNotF1) {
    make_and_render();
    manager->toggle_config_panel();
    engine::Text& counter = app->fps_counter();
    EXPECT_EQ(button("btn_fps").text(), app->fps_counter_visible() ? "ON" : "OFF");
    app->set_fps_counter_visible(false);  // what F1 does
    manager->set_tema(manager->tema_actual());
    manager->toggle_config_panel();
    EXPECT_EQ(button("btn_fps").text(), "OFF");
    click_at(centre_of(part("btn_fps")));
    EXPECT_TRUE(app->fps_counter_visible());
    EXPECT_EQ(button("btn_fps").text(), "ON");
    // Placed in front of everything, white, 0.83 across in a 16:9 window.
    EXPECT_FLOAT_EQ(counter.x(), 0.83f);
    EXPECT_FLOAT_EQ(counter.y(), 0.43f);
    EXPECT_FLOAT_EQ(counter.z(), -100.0f);
    EXPECT_EQ(counter.color(), engine::color::white);
    app->set_fps_counter_visible(false);  // F1 again: the text waits for the next rebuild
    EXPECT_EQ(button("btn_fps").text(), "ON");
    click_at(centre_of(part("btn_fps")));
    EXPECT_EQ(button("btn_fps").text(), "ON");
    click_at(centre_of(part("btn_fps")));
    EXPECT_EQ(button("btn_fps").text(), "OFF");
    EXPECT_FALSE(app->fps_counter_visible());
}

TEST_F(MenuTest, TheWindowButtonsOpenTheirWindowsInTheMenusColoursAndNothingWithoutThem) {
    write_config(R"({"theme": "Personalizado", "tema_campo": "Personalizado"})");
    make_and_render();
    manager->toggle_config_panel();
    const char* buttons[] = {"btn_edit_ui", "btn_edit", "btn_logo", "btn_video", "btn_camara"};
    for (const char* b : buttons) click_at(centre_of(part(b)));  // no windows yet: nothing happens
    std::vector<std::string> opened;
    const auto record = [&](const char* name) {
        return [&opened, name](engine::Color panel, engine::Color button) {
            EXPECT_EQ(panel, rgb(0x202020, 240));  // the custom theme's built-in C_PANEL and C_BTN_IDLE
            EXPECT_EQ(button, rgb(0x2C2C2E));
            opened.emplace_back(name);
        };
    };
    manager->set_abridores(
        {record("interfaz"), record("campo"), record("logos"), record("video"), record("camara"), {}});
    for (const char* b : buttons) click_at(centre_of(part(b)));
    EXPECT_EQ(opened, (std::vector<std::string>{"interfaz", "campo", "logos", "video", "camara"}));
}

// A picture file of one colour: the image reader goes by the content, whatever the name says.
void write_picture(const std::filesystem::path& path, unsigned char r, unsigned char g, unsigned char b) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n2 2\n255\n";
    for (int i = 0; i < 4; ++i) out << r << g << b;
}

TEST_F(MenuTest, EachBuildAppliesTheStoredFenceLogosAndReadsAChangedFileAgain) {
    build_stadium();
    const auto& slots = estadio->entorno_objs().logo_barda;
    ASSERT_EQ(slots.size(), 5u);
    Json config = {{"logos_barda", Json::array()}};
    for (int i = 0; i < 5; ++i) {
        const auto path = folder.path() / ("logo" + std::to_string(i) + ".png");
        write_picture(path, static_cast<unsigned char>(40 * i), 7, 9);
        config["logos_barda"].push_back(path.string());
    }
    write_config(config.dump());
    make_and_render();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(slots[i]->texture()->texel(0, 0)[0], 40 * i) << "slot " << i;

    // A rebuild with the files unchanged keeps the pictures; a changed file is read again.
    const engine::Texture* first = slots[1]->texture().get();
    manager->set_tema(manager->tema_actual());
    EXPECT_EQ(slots[1]->texture().get(), first);
    const auto changed = folder.path() / "logo1.png";
    write_picture(changed, 200, 7, 9);
    std::filesystem::last_write_time(changed,
                                     std::filesystem::last_write_time(changed) + std::chrono::seconds(2));
    manager->set_tema(manager->tema_actual());
    EXPECT_EQ(slots[1]->texture()->texel(0, 0)[0], 200);

    // Without `logos_barda` one picture goes to all five.
    manager.reset();
    write_config(Json{{"logo_barda", (folder.path() / "logo3.png").string()}}.dump());
    make_and_render();
    for (const auto& slot : slots) EXPECT_EQ(slot->texture()->texel(0, 0)[0], 120);
}

TEST_F(MenuTest, EveryRebuildReappliesTheStoredCustomFieldColoursAndKeepsTheOthers) {
    build_stadium();
    write_config(R"({"tema_campo": "Personalizado", "custom_field_theme": {"pasto": "#112233"}})");
    make_and_render();
    const auto& objs = estadio->entorno_objs();
    EXPECT_EQ(objs.pasto->color(), engine::color::from_hex("#112233"));
    EXPECT_EQ(objs.infield->color(), engine::color::from_hex("#8F653C"));  // the stadium's own
    manager->configuracion().set_colores_campo_personalizados({{"pasto", "#445566"}});
    manager->set_tema(manager->tema_actual());  // a confirmed pitch rebuilds the same way
    EXPECT_EQ(objs.pasto->color(), engine::color::from_hex("#445566"));
}

// The field theme editor's change: under the custom field theme the stadium shows it at once, under
// another theme only the custom colours change.
TEST_F(MenuTest, ACustomFieldColourChangeShowsAtOnceOnlyUnderTheCustomFieldTheme) {
    build_stadium();
    write_config(R"({"tema_campo": "Clásico"})");
    make_and_render();
    const auto& objs = estadio->entorno_objs();
    aplicar_colores_campo(*manager, {{"pasto", "#112233"}});
    EXPECT_EQ(objs.pasto->color(), engine::color::from_hex("#2E5C31"));  // "Clásico" stays
    EXPECT_EQ(estadio->custom_theme_colors().pasto, "#112233");
    click_at(centre_of(part("btn_campo")));
    for (engine::Entity* e : part("campo_lista").children())
        if (auto* b = dynamic_cast<engine::Button*>(e); b != nullptr && b->text() == "Personalizado")
            b->on_click();
    EXPECT_EQ(objs.pasto->color(), engine::color::from_hex("#112233"));
    aplicar_colores_campo(*manager, {{"pasto", "#445566"}});
    EXPECT_EQ(objs.pasto->color(), engine::color::from_hex("#445566"));
}

}  // namespace
}  // namespace quorvex::interface
