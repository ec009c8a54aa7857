// The interface manager without a window: the theme it starts in, the window settings it applies,
// the delayed shadows, and the rebuild cycle (roots, view buttons, theme change, settings switch).
#include <gtest/gtest.h>

#include "interface_fixture.hpp"
#include "interfaz_manager_test_access.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Vec2;
using testing::InterfaceTest;

// Expected labels of the four view buttons, by index; clicking indices 2 and 3 later must report
// "Cenital" and "Seguimiento" as the chosen views.
constexpr const char* VIEW_ORDER[] = {"Umpire", "Bateador", "Cenital", "Seguimiento"};

// The cases show two fallbacks: with no file, or a file that does not parse, the start theme is
// "Dark Glass"; with a parsed file whose theme is absent, cased differently, unknown or not a
// string, it is "Zelmo Zen". Only an exact name is kept.
TEST_F(InterfaceTest, StartsInTheStoredThemeOnlyWhenItIsExactlyOneOfTheEight) {
    struct Case {
        const char* file;  // nullptr: no file
        const char* theme;
    };
    const Case cases[] = {
        {nullptr, "Dark Glass"},
        {"{}", "Zelmo Zen"},
        {R"({"theme": "Light Pro"})", "Light Pro"},
        {R"({"theme": "light pro"})", "Zelmo Zen"},
        {R"({"theme": "Tema Raro"})", "Zelmo Zen"},
        {R"({"theme": 7})", "Zelmo Zen"},
        {R"({"theme": "Personalizado"})", "Personalizado"},
        {"not json at all", "Dark Glass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        // Removing the file first keeps one case's config from carrying into the next, above all
        // into the no-file case.
        std::filesystem::remove(config_path());
        if (c.file != nullptr) write_config(c.file);
        EXPECT_EQ(make_manager().tema_actual(), c.theme);
    }
}

TEST_F(InterfaceTest, AppliesTheStoredWindowSizeModeAndFrameCap) {
    // One stored "video_settings" value and the window state and console line the manager must
    // leave after reading it.
    struct Case {
        const char* video;
        engine::IntSize size;
        engine::IntSize position;
        bool decorated;
        double fps_limit;
        const char* line;  // the console's, or nullptr
    };
    // Headless the main monitor is 1920 x 1080 and the window opens at 1280 x 720; the cap starts
    // at 15 so that "absent" shows as untouched. The window never exceeds the monitor: a stored
    // size that it cannot take as it is (two whole numbers all the same) is reported, the file
    // keeps it.
    const Case cases[] = {
        {R"({"resolucion": "1600x900", "fullscreen": false})", {1600, 900}, {160, 90}, true, 15, nullptr},
        {R"({"resolucion": "1920x1080"})", {1920, 1080}, {0, 0}, true, 15, nullptr},
        {R"({"resolucion": "800x600", "fullscreen": true})", {1920, 1080}, {0, 0}, false, 15, nullptr},
        {R"({"resolucion": "100000x100000", "fullscreen": true})", {1920, 1080}, {0, 0}, false, 15, nullptr},
        {R"({"resolucion": "100000x100000"})",
         {1920, 1080},
         {0, 0},
         true,
         15,
         "Resolución \"100000x100000\" no cabe en la pantalla: ventana de 1920x1080"},
        {R"({"resolucion": "2560x600"})",
         {1920, 600},
         {0, 240},
         true,
         15,
         "Resolución \"2560x600\" no cabe en la pantalla: ventana de 1920x600"},
        {R"({"resolucion": "0x0"})",
         {1280, 720},
         {7, 7},
         true,
         15,
         "Resolución \"0x0\" no válida: ventana de 1280x720"},
        {R"({"resolucion": "-800x600"})",
         {1280, 720},
         {7, 7},
         true,
         15,
         "Resolución \"-800x600\" no válida: ventana de 1280x720"},
        // No two whole numbers: no stored size, placed as without one, nothing said.
        {R"({"resolucion": "1600-900"})", {1280, 720}, {7, 7}, true, 15, nullptr},
        {R"({"resolucion": "1600 por 900"})", {1280, 720}, {7, 7}, true, 15, nullptr},
        {R"({"resolucion": "grande"})", {1280, 720}, {7, 7}, true, 15, nullptr},
        {R"({"resolucion": "99999999999x9"})",
         {1280, 720},
         {7, 7},
         true,
         15,
         "Resolución \"99999999999x9\" no válida: ventana de 1280x720"},
        {R"({"limite_fps": true})", {1280, 720}, {7, 7}, true, 30, nullptr},
        {R"({"limite_fps": false})", {1280, 720}, {7, 7}, true, 0, nullptr},
        {R"({"limite_fps": "si", "fullscreen": 1, "resolucion": [1, 2]})",
         {1280, 720},
         {7, 7},
         true,
         15,
         nullptr},
        {"[]", {1280, 720}, {7, 7}, true, 15, nullptr},
    };
    // Worked centring from the cases: 1600x900 on the 1920x1080 monitor sits at ((1920-1600)/2,
    // (1080-900)/2) = (160, 90), and 2560x600, narrowed to 1920 wide, sits at (0, (1080-600)/2) =
    // (0, 240). Unparsed or invalid sizes leave the reset position (7, 7).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        // Every case starts from the same window: 1280x720 at (7, 7), unframed, capped at 15.
        // Because the frame is reset to off, each expected true shows the manager turned it on,
        // even for "[]".
        app->set_window_size(1280, 720);
        app->set_window_position(7, 7);
        app->set_window_decorated(false);
        app->set_frame_rate_limit(15);
        console.clear();
        write_config(std::string(R"({"video_settings": )") + c.video + "}");
        make_manager();
        EXPECT_EQ(app->window_size().width, c.size.width);
        EXPECT_EQ(app->window_size().height, c.size.height);
        EXPECT_EQ(app->window_position().width, c.position.width);
        EXPECT_EQ(app->window_position().height, c.position.height);
        EXPECT_EQ(app->window_decorated(), c.decorated);
        EXPECT_EQ(app->frame_rate_limit(), c.fps_limit);
        // Either exactly the one expected line or nothing at all, so an extra message also fails
        // the case.
        EXPECT_EQ(console, c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        // The manager only reads the settings: even a size it reports as not fitting is left in
        // the file as written.
        EXPECT_EQ(file_text(), std::string(R"({"video_settings": )") + c.video + "}");  // as stored
    }
}

// Shadows wait half a second after the build, then take the stored size. Only the lit cube becomes
// LitShadowed; the unlit lamp, the sky, the text label with a quad model and the whole admin
// overlay stay Lit.
TEST_F(InterfaceTest, ShadowsFollowHalfASecondLaterOverTheLitModelsOfTheScene) {
    auto& sun = engine::spawn<engine::DirectionalLight>();
    auto& model = engine::spawn<engine::Entity>();
    model.set_model(engine::meshes::cube());
    auto& lamp = engine::spawn<engine::Entity>();
    lamp.set_model(engine::meshes::sphere());
    lamp.set_unlit(true);
    auto& sky = engine::spawn<engine::Sky>();
    auto& label = engine::spawn<engine::Text>("texto", &app->scene().root());
    label.set_model(engine::meshes::quad());
    write_config(R"json({"video_settings": {"sombras": true, "res_sombras": "Ultra (8192)"}})json");
    make_and_render();
    console.clear();  // the build's own lines (the pitcher card's missing photo)
    // 0.3 s is still short of the half second, so nothing is applied or logged yet; the second 0.3
    // s frame crosses it.
    frame(0.3);
    EXPECT_FALSE(sun.shadows());
    EXPECT_TRUE(console.empty());
    frame(0.3);
    EXPECT_TRUE(sun.shadows());
    EXPECT_EQ(sun.shadow_map_size(), 8192);
    // The film and near/far values are the manager's own and are not taken from the stored
    // settings.
    EXPECT_EQ(sun.shadow_film_size(), Vec2(150, 150));
    EXPECT_EQ(sun.shadow_near_far(), Vec2(-200, 200));
    EXPECT_EQ(console, std::vector<std::string>{"Sombras aplicadas: 8192x8192"});
    EXPECT_EQ(model.shading(), engine::Shading::LitShadowed);
    EXPECT_EQ(lamp.shading(), engine::Shading::Lit);
    EXPECT_EQ(sky.shading(), engine::Shading::Lit);
    EXPECT_EQ(label.shading(), engine::Shading::Lit);
    for (engine::Entity* e : manager->admin_ui()->descendants())
        EXPECT_EQ(e->shading(), engine::Shading::Lit);

    // The video settings window's "Aplicar": without res_sombras 4096, off turns everything back.
    console.clear();
    // With "sombras" on and no "res_sombras", the map size becomes 4096.
    manager->aplicar_graficos(ui_config::VideoSettings(Json::parse(R"({"sombras": true})")));
    EXPECT_EQ(sun.shadow_map_size(), 4096);
    manager->aplicar_graficos(
        ui_config::VideoSettings(Json::parse(R"json({"sombras": true, "res_sombras": "Nula (0)"})json")));
    // Two lines: the first from the 4096 apply, the second from the "Nula (0)" resolution, which
    // must be logged as an error rather than applied.
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[1].rfind("Error aplicando sombras: ", 0), 0u) << console[1];
    // Default settings have shadows off, which also returns the cube to plain Lit shading.
    manager->aplicar_graficos(ui_config::VideoSettings());
    EXPECT_FALSE(sun.shadows());
    EXPECT_EQ(model.shading(), engine::Shading::Lit);
}

// Every theme is rebuilt once. The appended "Personalizado" at index 8 is rebuilt with the custom
// layout switched from the stored "Vertical" to "Horizontal", so both layouts are covered.
TEST_F(InterfaceTest, EveryThemeBuildsNewRootsAPreviewAndTheFourViewButtonsInOrder) {
    write_config(R"({"custom_ui_layout": "Vertical"})");
    make_manager();
    std::vector<std::string> themes(TEMAS.begin(), TEMAS.end());
    themes.push_back("Personalizado");  // the second time: "Horizontal"
    for (std::size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE(themes[i] + (i == 8 ? " Horizontal" : ""));
        if (i == 8) manager->configuracion().set_diseno_personalizado("Horizontal");
        // The old root's handle is kept so that, after the rebuild and a frame, it can be checked
        // to have gone empty.
        const engine::Handle<engine::Entity> old_admin = manager->admin_ui();
        InterfazManagerTestAccess::tema_actual(*manager) = themes[i];
        manager->renderizar();
        frame();
        EXPECT_FALSE(old_admin);  // destroyed with everything below it
        ASSERT_TRUE(manager->admin_ui() && manager->header_ui());
        EXPECT_TRUE(manager->admin_ui()->enabled());
        EXPECT_TRUE(manager->preview_panel());
        EXPECT_TRUE(manager->overlay().preview_logo);
        // The notice that no camera gives pictures, hidden until the entry module shows it.
        ASSERT_TRUE(manager->aviso_sin_camara());
        EXPECT_EQ(static_cast<engine::Text*>(manager->aviso_sin_camara().get())->text(),
                  "SIN SEÑAL DE CÁMARA");
        EXPECT_FALSE(manager->aviso_sin_camara()->enabled());
        ASSERT_EQ(manager->cam_buttons().size(), 4u);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(manager->cam_buttons()[v]->text(), VIEW_ORDER[v]);
        // Only this build's panels are registered, and the title label reads without markup.
        for (const auto& panel : manager->paneles()._instances()) EXPECT_TRUE(panel);
        const auto labels = named(*manager->header_ui(), "title_label");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(static_cast<engine::Text*>(labels[0])->text(), "QUORVEX ALPHA 0.0.7 ZELMO");
    }
    EXPECT_EQ(theme_changes, 0);  // renderizar runs no callback
}

// At the program's 16:9 every panel's default place shows it whole: none is cut by the window's
// edges (the strike-zone card and its "Añadir Pitcheo" button included).
TEST_F(InterfaceTest, EveryPanelStandsInsideAWideWindowAtItsDefaultPlace) {
    make_manager();
    // Overlay coordinates run from -0.5 to 0.5 vertically and from -aspect/2 to aspect/2
    // horizontally; at 16:9 that is about ±0.889.
    const float half_width = app->scene().aspect_ratio() / 2;
    for (const char* layout : {"Vertical", "Horizontal"}) {
        manager->configuracion().set_diseno_personalizado(layout);
        for (std::string_view theme : TEMAS) {
            SCOPED_TRACE(std::string(theme) + " " + layout);
            InterfazManagerTestAccess::tema_actual(*manager) = std::string(theme);
            manager->renderizar();
            // A pitch is proposed so the strike-zone card shows its "Añadir Pitcheo" button, which
            // is then checked with the panels.
            manager->proponer_pitcheo(0.0f, 0.85f, true);
            std::vector<engine::Entity*> boxes{manager->btn_confirm_pitch().get()};
            for (const auto& panel : manager->paneles()._instances())
                boxes.push_back(static_cast<PanelMaster*>(panel.get())->quad);
            for (const engine::Entity* box : boxes) {
                const engine::Mat4 m = box->world_matrix();
                // The centre comes from the translation column and the half extents from the
                // diagonal scale, treating each box as an unrotated unit quad; abs keeps a
                // negative scale from flipping the bounds.
                const Vec2 centre(m[3]), half(std::abs(m[0][0]) / 2, std::abs(m[1][1]) / 2);
                EXPECT_GE(centre.x - half.x, -half_width) << box->parent()->name();
                EXPECT_LE(centre.x + half.x, half_width) << box->parent()->name();
                EXPECT_GE(centre.y - half.y, -0.5f) << box->parent()->name();
                EXPECT_LE(centre.y + half.y, 0.5f) << box->parent()->name();
            }
        }
    }
}

TEST_F(InterfaceTest, AViewButtonPaintsOnlyItselfInTheActiveColourAndAppliesItsView) {
    struct Case {
        const char* theme;
        engine::Color active;
        engine::Color idle;
    };
    // Each theme's accent colour for the chosen view button and its idle colour for the other
    // three.
    const Case cases[] = {{"Zelmo Zen", rgb(0x78DC64), rgb(0x232D23)},
                          {"Dark Glass", rgb(0x0A84FF), rgb(0x2C2C2E)},
                          {"Hacker Matrix", rgb(0x00FF00), rgb(0x0A1E0A)},
                          {"Personalizado", rgb(0x0071E3), rgb(0x2C2C2E)}};
    make_manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        manager->set_tema(c.theme);
        frame();
        views.clear();
        // After each click only the clicked button has the accent colour, so clicking 3 after 2
        // must also return button 2 to idle.
        for (int v : {2, 3}) {
            click_at(centre_of(*manager->cam_buttons()[v]));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(manager->cam_buttons()[i]->color(), i == v ? c.active : c.idle);
        }
        EXPECT_EQ(views, (std::vector<std::string>{"Cenital", "Seguimiento"}));
    }
}

TEST_F(InterfaceTest, SetTemaStoresWritesRebuildsAndRunsTheCallback) {
    make_and_render();
    const engine::Handle<engine::Entity> old_header = manager->header_ui();
    // One call stores the theme, rebuilds (the old header handle goes empty), runs the callback
    // once and writes the theme to the file.
    manager->set_tema("Light Pro");
    EXPECT_EQ(manager->tema_actual(), "Light Pro");
    EXPECT_FALSE(old_header);
    EXPECT_EQ(theme_changes, 1);
    EXPECT_EQ(Json::parse(file_text())["theme"], "Light Pro");
    // The same theme again still writes and rebuilds.
    std::filesystem::remove(config_path());
    manager->set_tema("Light Pro");
    EXPECT_EQ(theme_changes, 2);
    EXPECT_EQ(Json::parse(file_text())["theme"], "Light Pro");
}

// A view button's label takes the colour that reads on the button it is painted: black on
// "Hacker Matrix"'s bright green accent, white on a dark idle colour.
TEST_F(InterfaceTest, AViewClickPaintsTheButtonsAndTheirLabelsReadOnThem) {
    make_manager();
    InterfazManagerTestAccess::tema_actual(*manager) = "Hacker Matrix";
    manager->renderizar();
    const auto& botones = manager->cam_buttons();
    // Colours are passed in directly: the bright accent gets a black label and the dark idle
    // colour a white one, and the view is reported once.
    manager->btn_click("Cenital", botones[2].get(), engine::color::from_hex("#00FC00"),
                       engine::color::from_hex("#0A140A"));
    EXPECT_EQ(botones[2]->color(), engine::color::from_hex("#00FC00"));
    EXPECT_EQ(botones[2]->text_color(), engine::color::black);
    EXPECT_EQ(botones[0]->color(), engine::color::from_hex("#0A140A"));
    EXPECT_EQ(botones[0]->text_color(), engine::color::white);
    EXPECT_EQ(views, std::vector<std::string>{"Cenital"});
}

TEST_F(InterfaceTest, TheSettingsSwitchDoesNothingWithoutAMenuAndInvertsItsShownState) {
    make_manager();
    // No settings menu exists before the first rebuild, so this toggle must do nothing and the
    // menu must still be built closed.
    manager->toggle_config_panel();  // before the first rebuild: no menu
    manager->renderizar();
    ASSERT_TRUE(manager->overlay().config_panel);
    engine::Entity& menu = *manager->overlay().config_panel;
    EXPECT_FALSE(menu.enabled());  // built closed
    manager->toggle_config_panel();
    EXPECT_TRUE(menu.enabled());
    manager->toggle_config_panel();
    EXPECT_FALSE(menu.enabled());
}

TEST_F(InterfaceTest, TheWheelOverAPanelDoesNotZoomTheOrbitCamera) {
    make_and_render();
    auto& rig = engine::spawn<engine::OrbitCamera>();
    rig.set_zoom(-10);
    // The offset from the preview panel's centre lands on the panel's own background, so the wheel
    // event belongs to the overlay.
    app->inject_pointer(centre_of(*manager->preview_panel()) +
                        Vec2(0.0f, 0.25f));  // the monitor's background
    app->inject_scroll(1);
    frame();
    // The zoom target stays at the -10 set above, so the orbit camera did not take the scroll.
    EXPECT_FLOAT_EQ(rig.zoom_target(), -10.0f);
    // A point with no panel under it, so this scroll reaches the orbit camera and moves its zoom
    // target.
    app->inject_pointer({0.3f, 0.0f});  // the stadium, between the pitcher card and the view panel
    app->inject_scroll(1);
    frame();
    EXPECT_NE(rig.zoom_target(), -10.0f);
}

}  // namespace
}  // namespace quorvex::interface
