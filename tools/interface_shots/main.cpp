// quorvex_interface_shots DIR: the program's scene (sky, lights, fog, stadium, camera rig, picture
// shader, ball at the release point) with the interface manager over it in a 1280 x 720 window, as
// start-up makes them, and PNG pictures of the operator overlay written into DIR (the sets below).
// Needs a display (xvfb-run -a ...). No camera and no detector model are used; the overlay's
// configuration file lives in a scratch folder of the run's own, made empty and removed at the end.
// A relative DIR counts from the folder the tool was started in.
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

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

// A fresh folder below the system's temporary folder, for this run alone (two runs at once each
// have their own), removed with everything in it when the run ends.
class Scratch {
public:
    Scratch() {
        std::string pattern =
            (fs::absolute(fs::temp_directory_path()) / "quorvex-interface-shots-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot make a scratch folder " + pattern);
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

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
    // Made absolute before anything changes the working folder (the panel pictures are taken from
    // the program's media folder).
    std::error_code ec;
    const fs::path dir = fs::absolute(argv[1], ec);
    if (ec) return USAGE.error("give one folder to write into");
    fs::create_directories(dir, ec);
    bool ok = true;
    try {
        const Scratch scratch;
        interface::shots::EscenaConInterfaz escena(ventana(), scratch.path(), stdout_console());
        interface::shots::Sesion sesion {
            escena.app(), escena.programa(), escena.ui(), dir, scratch.path()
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
