// The entry module's keyboard bindings with the program's real interface manager, without a window:
// every calibration key with its step, floor and auto-repeat, the gate while the operator panels
// are hidden, one debounced save after a burst of keys (each recording the wall clock of its press),
// and Tab and P with a pinned panel.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "ball_fixture.hpp"
#include "patience.hpp"
#include "programa.hpp"
#include "programa_test_access.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "teclas.hpp"

namespace quorvex::programa {
namespace {

namespace fs = std::filesystem;
using Access = ProgramaTestAccess;
using tracker::Calibration;

TEST(TeclasDeMarca, EveryKeyMovesOrSizesItsMarkByTheStepDownToItsFloor) {
    struct Case {
        const char* key;
        int Calibration::*field;
        int start;
        int step;
        int after;
    };
    const Case cases[] = {
        {"z", &Calibration::sz_width, 150, 5, 145},
        {"z", &Calibration::sz_width, 12, 5, 10},
        {"z", &Calibration::sz_width, 8, 5, 10},
        {"x hold", &Calibration::sz_width, 150, 20, 170},
        {"c", &Calibration::sz_height, 11, 20, 10},
        {"v", &Calibration::sz_height, 180, 5, 185},
        {"q", &Calibration::pitcher_width, 60, 5, 55},
        {"e hold", &Calibration::pitcher_width, 60, 5, 65},
        {"7", &Calibration::windup_w, 22, 5, 20},
        {"8", &Calibration::windup_w, 60, 20, 80},
        {"9 hold", &Calibration::windup_h, 5, 5, 20},
        {"0", &Calibration::windup_h, 200, 5, 205},
        {"up arrow", &Calibration::home_y, 600, 5, 605},
        {"down arrow hold", &Calibration::home_y, 2, 5, -3},
        {"left arrow", &Calibration::home_x, 640, 20, 620},
        {"right arrow", &Calibration::home_x, 640, 5, 645},
        {"w", &Calibration::pitcher_y, 200, 5, 205},
        {"s", &Calibration::pitcher_y, 200, 5, 195},
        {"a", &Calibration::pitcher_x, 3, 5, -2},
        {"d", &Calibration::pitcher_x, 640, 5, 645},
        {"t", &Calibration::windup_y, 150, 5, 155},
        {"g", &Calibration::windup_y, 150, 5, 145},
        {"f", &Calibration::windup_x, 640, 5, 635},
        {"h hold", &Calibration::windup_x, 640, 5, 645},
    };
    for (const Case& c : cases) {
        Calibration marks;
        marks.*c.field = c.start;
        const teclas::TeclaDeMarca* t = teclas::tecla_de_marca(c.key);
        ASSERT_NE(t, nullptr) << c.key;
        teclas::aplicar(*t, c.step, marks);
        EXPECT_EQ(marks.*c.field, c.after) << c.key << " from " << c.start;
        Calibration others = marks;
        others.*c.field = Calibration{}.*c.field;
        EXPECT_EQ(others, Calibration{}) << c.key << " changed another mark";
    }
    for (const char* not_a_mark : {"i", "u", "r", "p", "i hold", "tab", "zz", "hold", "b"})
        EXPECT_EQ(teclas::tecla_de_marca(not_a_mark), nullptr) << not_a_mark;
}

// The program's scene in a headless application, with the program's interface manager over it
// (its configuration file in a temporary folder) as start-up makes it.
class ProgramaConTeclas : public ::testing::Test {
protected:
    ProgramaConTeclas() : folder(scene::testing::carpeta_temporal()), programa(opciones()) {
        programa.construir_escena(std::make_unique<engine::Application>(engine::AppConfig{.headless = true}),
                                  scene::testing::tracker_de_prueba(folder, out));
        Access::crear_interfaz_manager(programa);
    }
    ~ProgramaConTeclas() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    Opciones opciones() {
        Opciones o;
        o.consola = [this](std::string_view line) { out << line << '\n'; };
        o.crear_interfaz = [this](engine::Camera& camera, interface::SetCameraCallback set_camera,
                                  interface::SeguimientoCallback follow, interface::ThemeChangeCallback theme,
                                  const ContextoInterfaz& contexto) {
            return std::make_unique<interface::InterfazManager>(
                interface::EntornoInterfaz{.app = contexto.app,
                                           .consola = null_console(),
                                           .registro = {},
                                           .archivo_config = folder / ui_config::UI_CONFIG_FILE,
                                           .tracker = &contexto.tracker,
                                           .estadio = &contexto.estadio},
                camera, std::move(set_camera), std::move(follow), std::move(theme));
        };
        return o;
    }
    interface::InterfazManager& ui() {
        return *static_cast<interface::InterfazManager*>(Access::ui_manager(programa));
    }
    Calibration marks() { return Access::tracker(programa).calibration(); }
    engine::Entity& admin_ui() { return *Access::admin_ui(programa); }
    void frame() { Access::app(programa).step(1.0 / 60.0); }
    interface::PanelMaster& panel(std::string_view key) {
        for (const auto& p : ui().paneles()._instances())
            if (auto* pm = dynamic_cast<interface::PanelMaster*>(p.get());
                pm != nullptr && pm->key_name == key)
                return *pm;
        throw std::runtime_error("no panel " + std::string(key));
    }

    fs::path folder;
    std::ostringstream out;
    Programa programa;
};

TEST_F(ProgramaConTeclas, ShiftWidensByTwentyAndOnlyCalibrationKeysMarkASave) {
    const int width = marks().sz_width;
    programa.input("x");
    EXPECT_EQ(marks().sz_width, width + 5);
    EXPECT_TRUE(Access::pending_config_save(programa));
    Access::pending_config_save(programa) = false;
    // A window that loses the focus (as it may to another test's window on a shared display) forgets
    // its held keys: Shift is pressed again until a frame has it held.
    ASSERT_TRUE(waiting::until(
        [&] {
            Access::app(programa).inject_key("left shift", engine::KeyAction::Press);
            frame();
            return Access::app(programa).scene().input().held("shift");
        },
        std::chrono::milliseconds(0)));
    programa.input("x");
    EXPECT_EQ(marks().sz_width, width + 25);
    // I and U act on a press only; R resets and P replays without marking a save.
    Access::pending_config_save(programa) = false;
    const Calibration before = marks();
    for (const char* key : {"i hold", "u hold", "r hold", "p hold", "r"}) programa.input(key);
    EXPECT_EQ(marks(), before);
    EXPECT_FALSE(Access::pending_config_save(programa));
    programa.input("u");
    EXPECT_TRUE(marks().invert_x);
    programa.input("i");
    EXPECT_EQ(marks().home_y, before.pitcher_y);  // the corridor's ends swapped
    EXPECT_TRUE(marks().is_reversed);
}

// The wall clock, seconds.
double wall_clock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Each key records the wall clock of its press; the frame hook, at frames later than that, writes
// the file once, in the first frame more than 0.5 s after the last key.
TEST_F(ProgramaConTeclas, ABurstOfRepeatsIsSavedOnceHalfASecondAfterTheLastOne) {
    const fs::path file = Access::tracker(programa).config_file();
    fs::remove(file);
    double last = 0.0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const double before = wall_clock();
        programa.input("x hold");
        const double after = wall_clock();
        last = Access::last_config_change_time(programa);
        EXPECT_GE(last, before);
        EXPECT_LE(last, after);
        EXPECT_TRUE(Access::pending_config_save(programa));
        Access::actualizar(programa, last + 0.1);  // the next frame
        EXPECT_FALSE(fs::exists(file));
    }
    Access::actualizar(programa, last + 0.49);  // within 0.5 s of the last key: not yet
    EXPECT_FALSE(fs::exists(file));
    Access::actualizar(programa, last + 0.51);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(Access::pending_config_save(programa));
}

TEST_F(ProgramaConTeclas, WhileThePanelsAreHiddenOnlyTabF1PAndRAct) {
    programa.input("tab");
    EXPECT_FALSE(admin_ui().enabled());
    const Calibration before = marks();
    for (const char* key : {"z", "x hold", "up arrow", "w", "t", "7", "i", "u"}) programa.input(key);
    EXPECT_EQ(marks(), before);
    EXPECT_FALSE(Access::pending_config_save(programa));
    const bool fps = Access::app(programa).fps_counter_visible();
    programa.input("f1");
    EXPECT_NE(Access::app(programa).fps_counter_visible(), fps);
    engine::Entity& menu = *ui().overlay().config_panel;
    EXPECT_FALSE(menu.enabled());
    programa.input("escape");  // the settings menu opens while the panels are hidden
    EXPECT_TRUE(menu.enabled());
    programa.input("tab");
    EXPECT_TRUE(admin_ui().enabled());
    programa.input("z");
    EXPECT_EQ(marks().sz_width, before.sz_width - 5);
}

TEST_F(ProgramaConTeclas, APinnedPanelStaysThroughTabAndPAndTabBringsEveryPanelBack) {
    interface::PanelMaster& card = panel("pitch_panel");
    card.toggle_pin();
    programa.input("tab");
    EXPECT_FALSE(admin_ui().enabled());
    EXPECT_TRUE(card.enabled_in_tree());  // on the interface layer itself
    EXPECT_FALSE(card.b_pin->enabled());  // without its size and pin buttons
    EXPECT_EQ(card.original_parent.get(), &admin_ui());
    programa.input("tab");
    EXPECT_TRUE(card.b_pin->enabled() && panel("left_panel").enabled_in_tree());

    programa.input("p");  // no recorded flight: the panels hide all the same
    EXPECT_FALSE(admin_ui().enabled());
    EXPECT_FALSE(panel("left_panel").visible());
    EXPECT_TRUE(card.enabled_in_tree() && card.visible());
    EXPECT_FALSE(card.b_plus->enabled());
    programa.input("tab");
    for (const auto& p : ui().paneles()._instances()) {
        EXPECT_TRUE(p->enabled_in_tree() && p->visible());
        EXPECT_TRUE(static_cast<interface::PanelMaster*>(p.get())->b_pin->enabled());
    }

    // Unpinned after a Tab, the card goes back under the operator panels and hides with them.
    programa.input("tab");
    card.toggle_pin();
    EXPECT_EQ(card.parent(), &admin_ui());
    EXPECT_FALSE(card.enabled_in_tree());
}

// After a rebuild the view buttons show the same colours under every interface theme, whatever the
// theme's own: the current view's #0A84FF (#FF007F under "Cyber Neon"), the others #2C2C2E, each
// label readable on its button (white on all three).
TEST_F(ProgramaConTeclas, AfterARebuildTheViewButtonsShowTheirFixedColoursWithReadableLabels) {
    const engine::Color blanco = engine::color::white;
    for (const char* tema : {"Zelmo Zen", "Dark Glass", "Cyber Neon", "Light Pro", "Crimson Forge",
                             "Hacker Matrix", "Oceanic Blue", "Personalizado"}) {
        SCOPED_TRACE(tema);
        ui().set_tema(tema);
        const auto& botones = ui().cam_buttons();
        ASSERT_EQ(botones.size(), 4u);
        const char* acento = std::string_view(tema) == "Cyber Neon" ? "#FF007F" : "#0A84FF";
        EXPECT_EQ(botones[3]->color(), engine::color::from_hex(acento));  // "Seguimiento", the current view
        EXPECT_EQ(botones[3]->text_color(), blanco);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(botones[i]->color(), engine::color::from_hex("#2C2C2E")) << i;
            EXPECT_EQ(botones[i]->text_color(), blanco) << i;
        }
    }
}

}  // namespace
}  // namespace quorvex::programa
