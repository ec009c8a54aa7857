// scene_assets: makes the stadium's and the ball's asset files (models and pictures), all from code,
// below one output folder at the sub-paths by which the program looks them up. The build runs it
// into the program's folder (bin/media).
//
//   scene_assets <output folder>
#include "scene_assets.hpp"

#include <exception>
#include <iostream>

#include "quorvex/tools/usage.hpp"

namespace {

constexpr quorvex::tools::Usage USAGE{"scene_assets", "usage: scene_assets <output folder>\n"};

}  // namespace

int main(int argc, char** argv) {
    if (USAGE.asked_for(argc, argv)) return 0;
    if (argc != 2 || quorvex::tools::is_option(argv[1])) return USAGE.error("give one folder to write into");
    const std::filesystem::path out = argv[1];
    try {
        namespace sa = quorvex::scene_assets;
        sa::write_ball(out);
        sa::write_tower(out);
        sa::write_logos(out);
        sa::write_sky(out);
        sa::write_overlay_pictures(out);
    } catch (const std::exception& e) {
        std::cerr << "scene_assets: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
