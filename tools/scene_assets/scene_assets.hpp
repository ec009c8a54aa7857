// INTERNAL to the scene asset generator: the files it makes, each written below one output folder
// at the sub-path by which the program looks it up. Knows nothing of the engine.
#pragma once

#include <filesystem>

namespace quorvex::scene_assets {

// "bola.glb": the softball, stored with radius BALL_RADIUS (the ball draws it 1.1 times as large,
// which gives the 0.048 m of the strike test).
inline constexpr float BALL_RADIUS = 0.0436f;
void write_ball(const std::filesystem::path& out_dir);

// "assets/models/poste.glb" and its four pictures "assets/images/{poste,tubos,focos,focossop}.png".
// The stadium draws the tower at TOWER_SCALE; the model is stored in metres / TOWER_SCALE.
inline constexpr float TOWER_SCALE = 0.45f;
void write_tower(const std::filesystem::path& out_dir);

// "logo ulvo.png" (the default fence logo) and "zelmo.png" (the header logo), both square with
// transparent surroundings.
void write_logos(const std::filesystem::path& out_dir);

// "cielo.png": the daytime sky for the sky dome, longitude across (from +z towards +x), zenith at
// the top row, the horizon across the middle.
void write_sky(const std::filesystem::path& out_dir);

// The operator overlay's pictures: the help panel's sixteen key icons ("arrows.png", "zx.png",
// "cv.png", "wasd.png", "qe.png", "tfgh.png", "78.png", "90.png", "i.png", "U.png", "R.png",
// "rmb.png", "mmb.png", "zoom.png", "P.png", "tab.png") and the pitcher card's default photo
// "assets/pitcher_placeholder.png".
void write_overlay_pictures(const std::filesystem::path& out_dir);

}  // namespace quorvex::scene_assets
