// Internal to quorvex_interface_shots: one session of pictures over the program's scene, and the
// sets of pictures it takes (one function per set, each in a file of its own).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "programa.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/interface/interfaz_manager.hpp"

namespace quorvex::interface::shots {

// The scene (stadium, ball at the release point, camera rig) with the interface manager over it,
// as start-up leaves them, and where the pictures go.
struct Sesion {
    engine::Application& app;
    programa::Programa& programa;
    InterfazManager& ui;
    std::filesystem::path dir;
    std::filesystem::path scratch;  // the overlay's configuration file and the files a set makes

    // Draws a few frames and writes the window as DIR/<name>.png; false when it cannot.
    bool foto(std::string_view name);
    // The theme, rebuilt as the settings menu's choice does it.
    void tema(std::string_view nombre) { ui.set_tema(nombre); }
};

// A name as a file name: blanks become underscores.
std::string file_stem(std::string_view name);

// The overlay: every theme, both custom layouts, the card with a proposal and with a full count,
// the panels hidden by Tab, the preview without a camera.
bool fotos_overlay(Sesion& s);
// Panels stored far off the window and at scales out of range, and every panel stored at one far
// corner with a pitch waiting (taken last: the file keeps them).
bool fotos_lugares_fuera(Sesion& s);

// The panels: the settings menu open with each of its lists, the help panel, the pitcher card with
// the built-in profile and with a photo too large to read beside a fence logo too large to read, the
// stadium at four hours of the day.
bool fotos_paneles(Sesion& s);

}  // namespace quorvex::interface::shots
