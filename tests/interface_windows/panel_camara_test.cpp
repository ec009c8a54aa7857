// "Ajustes de Cámara" on fake capture devices, driven by its widgets: the probe's lists and their
// selection, the mirroring of the marks and the camera change; once with the tracker's own change.
#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "panel_camara.hpp"
#include "support.hpp"

namespace quorvex::interface_windows {
namespace {

using testing::child;
using testing::choose;
using testing::click;
using testing::FakeCamera;
using testing::set_checked;
using testing::shown_in;

class PanelCamaraTest : public testing::WindowsTest {
protected:
    PanelCamaraTest() {
        devices->cameras[0] = FakeCamera{};  // grants every size at 30 fps
        tracker->update_calibration([](tracker::Calibration& c) {
            c.home_x = 600;
            c.pitcher_x = 620;
            c.windup_x = 630;
            c.home_y = 400;
            c.pitcher_y = 100;
            c.windup_y = 50;
        });
    }
    std::unique_ptr<PanelCamara> open() {
        auto w = testing::shown_window<PanelCamara>(ctx(), testing::dark_menu());
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->controls_built(); }, testing::patience_ms()));
        return w;
    }
    std::vector<int> marks() const {
        const tracker::Calibration c = tracker->calibration();
        return {c.home_x, c.pitcher_x, c.windup_x, c.home_y, c.pitcher_y, c.windup_y};
    }
    static QStringList entries(PanelCamara& w, const char* name) {
        QStringList out;
        auto* list = child<QComboBox>(w, name);
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }
};

TEST_F(PanelCamaraTest, ShowsItsStatusUntilTheProbeHandsOverItsLists) {
    devices->hold();
    auto w = testing::shown_window<PanelCamara>(ctx(), testing::dark_menu());
    EXPECT_EQ(w->windowTitle(), "Ajustes de Cámara");
    EXPECT_EQ(child<QLabel>(*w, "estado")->text(), "Buscando configuraciones...");
    QTest::qWait(20);  // the window keeps responding while the probe waits
    EXPECT_FALSE(w->controls_built());
    devices->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->controls_built(); }, testing::patience_ms()));
    EXPECT_EQ(w->findChild<QLabel*>("estado"), nullptr);
    EXPECT_EQ(entries(*w, "combo_camara"), QStringList{"Cámara 0"});
    EXPECT_EQ(shown_in(*w, "combo_camara"), "Cámara 0");
}

TEST_F(PanelCamaraTest, ClosedWhileProbingTheListsAreDropped) {
    devices->hold();
    auto w = std::make_unique<PanelCamara>(ctx(), testing::dark_menu());
    w.reset();
    devices->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices->probe_finished(); }, testing::patience_ms()));
    QTest::qWait(20);  // the posted lists arrive and find no window
    EXPECT_TRUE(calls.empty());
}

TEST_F(PanelCamaraTest, TheCurrentSettingsSelectTheirEntryElseTheFirst) {
    tracker->cam_w = 800;
    tracker->cam_h = 600;
    tracker->cam_fps = 30;
    EXPECT_EQ(shown_in(*open(), "combo_resolucion"), "800x600 @ 30 FPS");
    tracker->cam_w = 1280;
    tracker->cam_h = 720;
    tracker->cam_fps = 60;  // the device reports 30
    auto w = open();
    EXPECT_EQ(shown_in(*w, "combo_resolucion"), "1920x1080 @ 30 FPS");
    EXPECT_EQ(entries(*w, "combo_resolucion").size(), 5);
}

TEST_F(PanelCamaraTest, ANewlyTickedFlipMirrorsTheMarksAgainstTheNewSize) {
    auto w = open();
    choose(*w, "combo_resolucion", "1280x720 @ 30 FPS");
    set_checked(*w, "check_flip_h", true);
    click(*w, "btn_aplicar");
    EXPECT_EQ(marks(), (std::vector<int>{680, 660, 650, 400, 100, 50}));
    EXPECT_EQ(calls, std::vector<std::string>{"change_camera 0 1280x720 30 H-"});

    // Both boxes at once, at another size; the sizes of the marks stay.
    tracker->flip_h = true;  // as the change left it
    set_checked(*w, "check_flip_h", false);
    set_checked(*w, "check_flip_v", true);
    choose(*w, "combo_resolucion", "640x480 @ 30 FPS");
    click(*w, "btn_aplicar");
    EXPECT_EQ(marks(), (std::vector<int>{640 - 680, 640 - 660, 640 - 650, 80, 380, 430}));
    EXPECT_EQ(calls.back(), "change_camera 0 640x480 30 -V");
    EXPECT_EQ(tracker->calibration().sz_width, 150);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PanelCamaraTest, OnlyTheSizeChangedOrNothingChangedMovesNoMark) {
    auto w = open();
    choose(*w, "combo_resolucion", "1024x768 @ 30 FPS");
    click(*w, "btn_aplicar");
    click(*w, "btn_aplicar");  // again without changes: the camera is changed once more
    EXPECT_EQ(marks(), (std::vector<int>{600, 620, 630, 400, 100, 50}));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"change_camera 0 1024x768 30 --", "change_camera 0 1024x768 30 --"}));
}

TEST_F(PanelCamaraTest, AnUnprobedDeviceIsShownAndPassedAndAVideoFileChangesNothing) {
    tracker->camera_index = 5;
    auto w = open();
    EXPECT_EQ(shown_in(*w, "combo_camara"), "Cámara 5");
    EXPECT_EQ(entries(*w, "combo_camara"), QStringList{"Cámara 0"});
    click(*w, "btn_aplicar");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("change_camera 5 ", 0), 0u);
    w.reset();

    tracker->camera_index = std::string("pitch video.avi");
    auto file = open();
    EXPECT_EQ(shown_in(*file, "combo_camara"), "Cámara pitch video.avi");
    // Shown in the list's own text colour, not greyed like a hint: it is the value in use.
    const QPalette palette = child<QComboBox>(*file, "combo_camara")->palette();
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Text));
    click(*file, "btn_aplicar");
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(file->isVisible());
    // Once the operator picks a device, it applies.
    choose(*file, "combo_camara", "Cámara 0");
    click(*file, "btn_aplicar");
    EXPECT_EQ(calls.back(), "change_camera 0 1920x1080 30 --");
}

// A camera that does not open is said in the window, under its buttons, until a change opens one.
TEST_F(PanelCamaraTest, TheWindowSaysWhenTheCameraDidNotOpenUntilOneDoes) {
    auto w = open();
    auto* aviso = child<QLabel>(*w, "aviso_camara");
    EXPECT_FALSE(aviso->isVisible()) << "nothing is said before Aplicar";
    camera_opens = false;
    choose(*w, "combo_resolucion", "640x480 @ 30 FPS");
    click(*w, "btn_aplicar");
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_EQ(aviso->text(), "No se pudo abrir la cámara 0");
    EXPECT_TRUE(w->isVisible());
    camera_opens = true;
    click(*w, "btn_aplicar");
    EXPECT_FALSE(aviso->isVisible());
    EXPECT_EQ(calls.size(), 2u);
}

// The tracker's own camera change on a device that does not open: the window stays open and says
// so, the calibration file holds the new settings with the mirrored marks, and the tracker reports it.
TEST_F(PanelCamaraTest, ACameraThatDoesNotOpenLeavesTheWindowOpenAndTheFileWhole) {
    ctx().change_camera = nullptr;
    tracker->camera_index = 9;  // never a device here
    auto w = open();
    set_checked(*w, "check_flip_h", true);
    click(*w, "btn_aplicar");
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(tracker_console.str().find("No se pudo abrir la cámara 9"), std::string::npos);
    EXPECT_TRUE(child<QLabel>(*w, "aviso_camara")->isVisible());
    EXPECT_EQ(child<QLabel>(*w, "aviso_camara")->text(), "No se pudo abrir la cámara 9");
    std::ifstream in(dir / "config_quorvex.json");
    const nlohmann::ordered_json file = nlohmann::ordered_json::parse(in);
    EXPECT_EQ(file.size(), 19u);
    EXPECT_EQ(file["camera_index"], 9);
    EXPECT_EQ(file["cam_w"], 1280);  // device 9 gives the fallback sizes; the first is the tracker's
    EXPECT_EQ(file["cam_fps"], 60);
    EXPECT_EQ(file["flip_h"], true);
    EXPECT_EQ(file["home_x"], 1280 - 600);
    EXPECT_EQ(file["home_y"], 400);
}

}  // namespace
}  // namespace quorvex::interface_windows
