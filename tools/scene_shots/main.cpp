// quorvex_scene_shots DIR: builds the program's scene (sky, lights, fog, stadium, camera rig,
// picture shader, ball at the release point) in a 1280 x 720 window and writes PNG pictures into
// DIR: each fixed view and the follow view under "Clásico", then each field theme from the
// batter's view. Needs a display (xvfb-run -a ...). No camera and no detector model are used.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "programa.hpp"
#include "programa_detalle.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/tools/usage.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvex;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int SAMPLES = 2;        // the program's default antialiasing
constexpr int SETTLE_FRAMES = 3;  // frames drawn before each picture
constexpr const char* THEME_VIEW = "Bateador";
constexpr tools::Usage USAGE{
    "quorvex_scene_shots",
    "usage: quorvex_scene_shots DIR   (writes PNG pictures of the stadium into DIR)\n"};

// The tracker stands still: no camera, and a detector that never sees a ball.
class NoBall final : public tracker::Detector {
public:
    std::vector<tracker::Box> detect(const cv::Mat&, float) override { return {}; }
};

// A name as a file name: blanks become underscores ("Invierno Ártico" -> "Invierno_Ártico").
std::string file_stem(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

bool shoot(engine::Application& app, const fs::path& file) {
    for (int i = 0; i < SETTLE_FRAMES; ++i) app.step(1.0 / 60.0);
    if (!app.capture().write_png(file)) return false;
    std::cout << file.string() << std::endl;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return EXIT_SUCCESS;
    if (argc != 2 || tools::is_option(argv[1])) return USAGE.error("give one folder to write into");
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    try {
        const fs::path work = fs::temp_directory_path() / "quorvex-scene-shots";
        fs::create_directories(work);
        tracker::TrackerOptions options;
        options.config_file = work / tracker::CONFIG_FILE_NAME;  // never written
        options.detector = std::make_unique<NoBall>();
        options.open_camera = false;
        auto tracker = std::make_unique<tracker::RealTimeTracker>(0, std::move(options));

        auto aplicacion =
            std::make_unique<engine::Application>(engine::AppConfig{.title = "Quorvex",
                                                                    .console = quorvex::stdout_console(),
                                                                    .samples = SAMPLES,
                                                                    .borderless_fullscreen = false,
                                                                    .width = WIDTH,
                                                                    .height = HEIGHT});
        engine::Application& app = *aplicacion;
        programa::Programa programa({.consola = quorvex::stdout_console()});
        programa.construir_escena(std::move(aplicacion), std::move(tracker));
        programa.estadio().set_tema_campo("Clásico");

        bool ok = true;
        for (const auto& view : scene::camaras::camera_views) {
            programa.wrapper_set_camera(view.name);
            ok = shoot(app, out / ("vista_" + file_stem(view.name) + ".png")) && ok;
        }
        programa.wrapper_set_seguimiento();
        ok = shoot(app, out / "vista_Seguimiento.png") && ok;

        programa.wrapper_set_camera(THEME_VIEW);
        for (std::string_view theme : scene::entorno::TEMAS_CAMPO) {
            programa.estadio().set_tema_campo(theme);
            ok = shoot(app, out / ("tema_" + file_stem(theme) + ".png")) && ok;
        }
        if (!ok) {
            std::cerr << "could not write every picture into " << out.string() << std::endl;
            return EXIT_FAILURE;
        }
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
