// quorvex_interface_shots DIR: the program's scene (sky, lights, fog, stadium, camera rig, picture
// shader, ball at the release point) with the interface manager over it in a 1280 x 720 window, as
// start-up makes them, and PNG pictures of the operator overlay written into DIR (the sets below).
// Needs a display (xvfb-run -a ...). No camera and no detector model are used; the overlay's
// configuration file lives in a scratch folder and starts empty.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "escena.hpp"
#include "quorvex/tools/usage.hpp"
#include "shots.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvex;

// The program's default antialiasing, in a window of the program's 16:9.
engine::AppConfig ventana() {
    return {.title = "Quorvex", .samples = 2, .borderless_fullscreen = false, .width = 1280, .height = 720};
}
constexpr int SETTLE_FRAMES = 3;  // frames drawn before each picture
constexpr tools::Usage USAGE{
    "quorvex_interface_shots",
    "usage: quorvex_interface_shots DIR   (writes PNG pictures of the overlay into DIR)\n"};

// The sets of pictures, in the order taken.
using Set = bool (*)(interface::shots::Sesion&);
constexpr Set SETS[] = {interface::shots::fotos_overlay, interface::shots::fotos_paneles,
                        interface::shots::fotos_lugares_fuera};

}  // namespace

namespace quorvex::interface::shots {

std::string file_stem(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

bool Sesion::foto(std::string_view name) {
    for (int i = 0; i < SETTLE_FRAMES; ++i) app.step(1.0 / 60.0);
    const fs::path file = dir / (file_stem(name) + ".png");
    if (!app.capture().write_png(file)) return false;
    std::cout << file.string() << std::endl;
    return true;
}

}  // namespace quorvex::interface::shots

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return EXIT_SUCCESS;
    if (argc != 2 || tools::is_option(argv[1])) return USAGE.error("give one folder to write into");
    const fs::path dir = argv[1];
    const fs::path scratch = fs::temp_directory_path() / "quorvex-interface-shots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    bool ok = true;
    try {
        interface::shots::EscenaConInterfaz escena(ventana(), scratch, stdout_console());
        interface::shots::Sesion sesion {
            escena.app(), escena.programa(), escena.ui(), dir, scratch
        };
        for (const Set set : SETS) ok = set(sesion) && ok;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return EXIT_FAILURE;
    }
    if (!ok) {
        std::cerr << "could not write every picture into " << dir.string() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
