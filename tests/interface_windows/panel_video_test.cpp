// "Ajustes de Video" driven by its widgets: the values shown, the record stored, and what
// "Aplicar" does to the window, the frame clock, the shadows and the fog.
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "panel_video.hpp"
#include "quorvex/engine/scene.hpp"
#include "support.hpp"

namespace quorvex::interface_windows {
namespace {

using testing::child;
using testing::choose;
using testing::click;
using testing::set_checked;
using testing::shown_in;

class PanelVideoTest : public testing::WindowsTest {
protected:
    PanelVideoTest() {
        app.set_window_size(1000, 500);
        app.set_window_position(7, 7);
    }
    std::unique_ptr<PanelVideo> open() {
        return testing::shown_window<PanelVideo>(ctx(), testing::dark_menu());
    }
    bool checked(PanelVideo& w, const char* name) { return child<QCheckBox>(w, name)->isChecked(); }
    // The frame loop runs again after the window: frames of 1/60 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.step(1.0 / 60.0);
    }
};

TEST_F(PanelVideoTest, WithoutARecordShowsTheDefaultsAndApplyWritesAllSevenKeysInOrder) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Ajustes de Video");
    EXPECT_EQ(shown_in(*w, "combo_resolucion"), "1280x720");
    EXPECT_EQ(shown_in(*w, "combo_res_sombras"), "Alta (4096)");
    EXPECT_EQ(shown_in(*w, "combo_antialiasing"), "2x");
    EXPECT_FALSE(checked(*w, "check_fullscreen"));
    EXPECT_FALSE(checked(*w, "check_sombras"));
    EXPECT_FALSE(checked(*w, "check_limite_fps"));
    EXPECT_EQ(child<QLabel>(*w, "valor_niebla")->text(), "0.008");

    click(*w, "btn_aplicar");
    EXPECT_EQ(saved()["video_settings"].dump(),
              R"({"fullscreen":false,"resolucion":"1280x720","sombras":false,"antialiasing":"2x",)"
              R"j("limite_fps":false,"niebla":0.008,"res_sombras":"Alta (4096)"})j");
    EXPECT_EQ(calls, std::vector<std::string>{"aplicar_graficos " + saved()["video_settings"].dump()});
    // A framed window of the chosen size, not maximised; centred on the main monitor (headless:
    // 1920 x 1080) only once the frame loop has run 0.1 s after the window.
    EXPECT_TRUE(app.window_decorated());
    EXPECT_EQ(app.window_size().width, 1280);
    EXPECT_EQ(app.window_size().height, 720);
    EXPECT_EQ(app.window_position().width, 7);
    frames(5);
    EXPECT_EQ(app.window_position().width, 7);
    frames(2);
    EXPECT_EQ(app.window_position().width, 320);
    EXPECT_EQ(app.window_position().height, 180);
    EXPECT_EQ(app.frame_rate_limit(), 0.0);
    EXPECT_FLOAT_EQ(app.scene().fog_density(), 0.008f);
    EXPECT_TRUE(w->isVisible());
}

// The rows keep the window's margin on both sides, and the shadow row's check box, label and list
// sit side by side whole, even where the toolkit would cap a new window to part of a small screen.
TEST_F(PanelVideoTest, EveryRowKeepsTheMarginsAndTheShadowRowIsNotCrowded) {
    auto w = open();
    constexpr int MARGIN = 30;
    for (const char* name : {"combo_resolucion", "check_fullscreen", "check_sombras", "combo_res_sombras",
                             "combo_antialiasing", "check_limite_fps", "slider_niebla"}) {
        SCOPED_TRACE(name);
        const QRect r = child<QWidget>(*w, name)->geometry();
        EXPECT_GE(r.left(), MARGIN);
        EXPECT_LE(r.right(), w->width() - 1 - MARGIN);
    }
    auto* sombras = child<QCheckBox>(*w, "check_sombras");
    EXPECT_GE(sombras->width(), sombras->sizeHint().width()) << "its text cut";
    QLabel* label = nullptr;  // the shadow row's own, set off by its leading blanks
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == "  Resolución:") label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->x(), sombras->geometry().right());
    EXPECT_GE(child<QWidget>(*w, "combo_res_sombras")->x(), label->geometry().right());
}

TEST_F(PanelVideoTest, StoredValuesShowAsStoredAndApplyKeepsTheRecordsOrder) {
    config["video_settings"] = {{"niebla", 0.02},
                                {"res_sombras", "Media (2048)"},
                                {"resolucion", "2560x1440"},
                                {"antialiasing", "16x"},
                                {"sombras", true},
                                {"limite_fps", true}};
    auto w = open();
    EXPECT_EQ(shown_in(*w, "combo_res_sombras"), "Media (2048)");
    EXPECT_EQ(shown_in(*w, "combo_resolucion"), "2560x1440");  // not an entry, shown all the same
    EXPECT_EQ(shown_in(*w, "combo_antialiasing"), "16x");
    EXPECT_TRUE(checked(*w, "check_sombras"));
    EXPECT_EQ(child<QLabel>(*w, "valor_niebla")->text(), "0.020");

    click(*w, "btn_aplicar");
    EXPECT_EQ(
        saved()["video_settings"].dump(),
        R"j({"niebla":0.02,"res_sombras":"Media (2048)","resolucion":"2560x1440","antialiasing":"16x",)j"
        R"("sombras":true,"limite_fps":true,"fullscreen":false})");
    // Sized to it as far as the main monitor (headless: 1920 x 1080) takes it, and said so.
    EXPECT_EQ(app.window_size().width, 1920);
    EXPECT_EQ(app.window_size().height, 1080);
    EXPECT_EQ(console, std::vector<std::string>{
                           "Resolución \"2560x1440\" no cabe en la pantalla: ventana de 1920x1080"});
    EXPECT_EQ(app.frame_rate_limit(), 30.0);
    EXPECT_FLOAT_EQ(app.scene().fog_density(), 0.02f);

    // Only the antialiasing changes: stored, nothing on screen differs.
    choose(*w, "combo_antialiasing", "8x");
    click(*w, "btn_aplicar");
    EXPECT_EQ(saved()["video_settings"]["antialiasing"], "8x");
    EXPECT_EQ(writes(), 2);  // Apply twice: the same settings twice, the window still open
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PanelVideoTest, PickingAResolutionUnticksFullScreenWhichThenCoversTheMainMonitor) {
    config["video_settings"] = {{"fullscreen", true}, {"resolucion", "1280x720"}};
    auto w = open();
    EXPECT_TRUE(checked(*w, "check_fullscreen"));
    choose(*w, "combo_resolucion", "1280x720");  // the entry already shown
    EXPECT_FALSE(checked(*w, "check_fullscreen"));
    set_checked(*w, "check_fullscreen", true);
    click(*w, "btn_aplicar");
    EXPECT_EQ(saved()["video_settings"]["resolucion"], "1280x720");
    EXPECT_EQ(saved()["video_settings"]["fullscreen"], true);
    EXPECT_FALSE(app.window_decorated());
    EXPECT_EQ(app.window_position().width, 0);
    EXPECT_EQ(app.window_position().height, 0);
    EXPECT_EQ(app.window_size().width, 1920);
    EXPECT_EQ(app.window_size().height, 1080);
}

TEST_F(PanelVideoTest, ARecordThatIsNotAnObjectCountsAsAbsentAndIsReplaced) {
    config["video_settings"] = nlohmann::ordered_json::array({true, "1600x900"});
    auto w = open();
    EXPECT_EQ(shown_in(*w, "combo_resolucion"), "1280x720");
    click(*w, "btn_aplicar");
    EXPECT_EQ(saved()["video_settings"].size(), 7u);
    EXPECT_EQ(saved()["video_settings"].begin().key(), "fullscreen");
}

TEST_F(PanelVideoTest, FogOffAndAHandEditedResolutionThatSkipsOnlyTheWindowStep) {
    config["video_settings"] = {{"niebla", 1e9}};
    EXPECT_EQ(child<QLabel>(*open(), "valor_niebla")->text(), "0.030");  // beyond the slider: its end
    config["video_settings"] = {{"resolucion", "grande"}, {"niebla", "espesa"}};
    auto w = open();
    EXPECT_EQ(child<QLabel>(*w, "valor_niebla")->text(), "0.008");  // not a number: the default
    child<QSlider>(*w, "slider_niebla")->setValue(0);
    click(*w, "btn_aplicar");
    EXPECT_EQ(saved()["video_settings"]["niebla"], 0.0);
    EXPECT_EQ(saved()["video_settings"]["resolucion"], "grande");
    EXPECT_EQ(app.window_size().width, 1000);
    EXPECT_EQ(app.scene().fog_density(), 0.0f);
    EXPECT_EQ(calls.size(), 1u);  // the shadow step still runs
    frames(10);                   // no centring follows either
    EXPECT_EQ(app.window_position().width, 7);
    EXPECT_TRUE(console.empty());  // silently
}

}  // namespace
}  // namespace quorvex::interface_windows
