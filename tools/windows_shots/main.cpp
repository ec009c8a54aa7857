// quorvex_windows_shots DIR: writes a PNG picture of every settings window into DIR, each in the
// dark interface theme "Dark Glass" and the light "Light Pro", as the operator would see it
// opened from the settings menu (the camera window with its probe done, on a stand-in camera
// that grants every size, and once more after an "Aplicar" whose camera does not open), and the
// colour and photo choosers those windows open. Runs
// without a display on Qt's offscreen platform; nothing is stored.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <opencv2/videoio.hpp>

#include "editor_interfaz.hpp"
#include "editor_pitcher.hpp"
#include "editor_tema.hpp"
#include "panel_camara.hpp"
#include "panel_logos.hpp"
#include "panel_video.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/tools/usage.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvex;
using namespace quorvex::interface_windows;
using engine::color::rgba255;
using Json = nlohmann::ordered_json;

constexpr tools::Usage USAGE{
    "quorvex_windows_shots",
    "usage: quorvex_windows_shots DIR   (writes PNG pictures of the settings windows into DIR)\n"};

struct Theme {
    const char* name;
    Color panel, button, text, accent;
};
const Theme THEMES[] = {
    {"dark_glass", rgba255(30, 30, 34, 230), rgba255(44, 44, 46), rgba255(240, 240, 245),
     rgba255(10, 132, 255)},
    {"light_pro", rgba255(245, 245, 250, 240), rgba255(220, 220, 225), rgba255(30, 30, 35),
     rgba255(255, 94, 0)},
};

class NoBall final : public tracker::Detector {
public:
    std::vector<tracker::Box> detect(const cv::Mat&, float) override { return {}; }
};

// One camera, device 0, that grants every size at 30 frames per second.
class StandInCamera final : public CaptureDevices {
    class Device final : public CaptureDevice {
    public:
        void set(int property, double value) override {
            if (property == cv::CAP_PROP_FRAME_WIDTH) width_ = value;
            if (property == cv::CAP_PROP_FRAME_HEIGHT) height_ = value;
        }
        double get(int property) override {
            if (property == cv::CAP_PROP_FRAME_WIDTH) return width_;
            if (property == cv::CAP_PROP_FRAME_HEIGHT) return height_;
            return property == cv::CAP_PROP_FPS ? 30.0 : 0.0;
        }

    private:
        double width_ = 0, height_ = 0;
    };

public:
    std::unique_ptr<CaptureDevice> open(int index) override {
        return index == 0 ? std::make_unique<Device>() : nullptr;
    }
};

Json sample_profile() {
    return Json::parse(R"({"name":"DARIO QUELLEN","team":"ZORZALES","photo":"assets/pitcher_placeholder.png",
        "stats":[{"label":"ERA","val":"2.15","pct":85,"color":"00FFFF"},{"label":"SO","val":"34","pct":60,"color":"FF007F"},
                 {"label":"BB","val":"8","pct":25,"color":"FF9500"}]})");
}

bool shoot(QDialog& window, const fs::path& file) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QTest::qWait(50);
    if (!window.grab().save(QString::fromStdString(file.string()))) return false;
    std::cout << file.string() << std::endl;
    return true;
}

// The chooser of Qt's own that `open` brings up (a modal dialog with its own event loop), pictured
// once it shows and then closed unanswered.
bool shoot_chooser(const fs::path& file, const std::function<void()>& open) {
    bool ok = false;
    QTimer::singleShot(0, [&] {
        QWidget* chooser = nullptr;
        if (!QTest::qWaitFor([&] { return (chooser = QApplication::activeModalWidget()) != nullptr; }, 5000))
            return;  // no chooser came: `ok` stays false
        if (auto* dialog = qobject_cast<QDialog*>(chooser)) {
            ok = shoot(*dialog, file);
            dialog->reject();
        }
    });
    open();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return EXIT_SUCCESS;
    if (argc != 2 || tools::is_option(argv[1])) return USAGE.error("give one folder to write into");
    const fs::path out = argv[1];
    fs::create_directories(out);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QtRuntime qt([](LogLevel, std::string_view component, std::string_view message) {
        std::cerr << component << ": " << message << '\n';
    });
    qt.application();
    engine::Application app({.headless = true});
    const fs::path scratch = fs::temp_directory_path() / "quorvex_windows_shots";
    fs::create_directories(scratch);
    tracker::TrackerOptions options;
    options.config_file = scratch / "config_quorvex.json";
    options.detector = std::make_unique<NoBall>();
    options.open_camera = false;
    options.console = null_console();
    tracker::RealTimeTracker tracker(0, std::move(options));

    // The configuration the windows show, in the scratch folder.
    const fs::path config_file = scratch / ui_config::UI_CONFIG_FILE;
    std::ofstream(config_file) << R"j({"theme":"Personalizado","custom_ui_layout":"Vertical",
        "logos_barda":["logo ulvo.png","logos/patrocinador_principal_de_la_liga.png","logo ulvo.png",
                       "estrellas.png","logo ulvo.png"],
        "video_settings":{"fullscreen":false,"resolucion":"1600x900","sombras":true,"antialiasing":"4x",
                          "limite_fps":false,"niebla":0.012,"res_sombras":"Media (2048)"}})j";
    ui_config::ConfigUi config(config_file, null_console(), {});
    const SettingsContext ctx{
        .qt = qt,
        .console = null_console(),
        .choosers = {},
        .config = config,
        .tema_actual = [] { return std::string("Personalizado"); },
        .set_tema = [](const std::string&) {},
        .aplicar_graficos = [](const ui_config::VideoSettings&) {},
        // The stadium's own custom colours, and those of its default theme.
        .colores_campo = [] { return scene::entorno::por_claves({}); },
        .colores_campo_restablecer = scene::entorno::por_claves(scene::entorno::colores_clasicos()),
        .set_tema_personalizado = [](const std::map<std::string, std::string>&) {},
        .set_logo_barda = [](const std::string&, int) {},
        .app = app,
        .tracker = tracker,
        .change_camera = [](int, int, int, int, bool, bool) { return false; },
        .capture_devices = std::make_shared<StandInCamera>()};

    bool ok = true;
    for (const Theme& theme : THEMES) {
        const MenuColors menu{theme.panel, theme.button};
        const std::string t = theme.name;
        {
            EditorInterfaz w(ctx, menu);
            ok = shoot(w, out / ("editor_interfaz_" + t + ".png")) && ok;
        }
        {
            EditorTema w(ctx, menu);
            ok = shoot(w, out / ("editor_tema_" + t + ".png")) && ok;
            // Its first "Elegir Color" button opens the colour chooser.
            QPushButton* elegir = nullptr;
            for (QPushButton* b : w.findChildren<QPushButton*>())
                if (elegir == nullptr && b->objectName().startsWith("color_")) elegir = b;
            ok = elegir != nullptr &&
                 shoot_chooser(out / ("selector_color_" + t + ".png"), [elegir] { elegir->click(); }) && ok;
        }
        {
            PanelLogos w(ctx, menu);
            ok = shoot(w, out / ("panel_logos_" + t + ".png")) && ok;
        }
        {
            PanelVideo w(ctx, menu);
            ok = shoot(w, out / ("panel_video_" + t + ".png")) && ok;
        }
        {
            PanelCamara w(ctx, menu);
            w.show();
            ok = QTest::qWaitFor([&] { return w.controls_built(); }, 5000) &&
                 shoot(w, out / ("panel_camara_" + t + ".png")) && ok;
            // "Aplicar" with a camera that does not open (the stand-in never does for the tracker).
            w.aplicar();
            ok = shoot(w, out / ("panel_camara_no_abre_" + t + ".png")) && ok;
        }
        {
            // Once more with the demo video as the camera: a current value none of the lists holds.
            tracker.camera_index = std::string("demo.mp4");
            PanelCamara w(ctx, menu);
            w.show();
            ok = QTest::qWaitFor([&] { return w.controls_built(); }, 5000) &&
                 shoot(w, out / ("panel_camara_video_" + t + ".png")) && ok;
            tracker.camera_index = 0;
        }
        {
            Json profile = sample_profile();
            EditorPitcher w(ctx, profile, pitcher_look(theme.panel, theme.text, theme.accent));
            ok = shoot(w, out / ("editor_pitcher_" + t + ".png")) && ok;
            ok = shoot_chooser(out / ("selector_foto_" + t + ".png"), [&w] { w.seleccionar_foto(); }) && ok;
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
