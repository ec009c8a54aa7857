// Internal to the entry module: the keyboard bindings as data and the two panel switches of Tab and
// P, for Programa::input (teclas.cpp) and its tests. Main thread only.
//
// The calibration keys move and size the three marks on the camera picture (the strike-zone box,
// the pitcher's line, the windup box) by 5 pixels, or 20 while Shift is held; their auto-repeat
// (" hold") acts like the key. Sizes have floors (10 for the box and the line, 20 for the windup
// box); positions have none. Directions are those of the preview panel, which shows the picture
// upside down: an increase of an image y moves its mark up there.
#pragma once

#include <string_view>

#include "quorvex/engine/entity.hpp"
#include "quorvex/interface/paneles.hpp"
#include "quorvex/tracker/calibration.hpp"

namespace quorvex::programa::teclas {

inline constexpr int PASO = 5;  // pixels
inline constexpr int PASO_CON_SHIFT = 20;

// One calibration key that moves or sizes a mark: the field it changes, by +step or -step, and
// the floor of a size (0: a position, no floor).
struct TeclaDeMarca {
    std::string_view tecla;
    int tracker::Calibration::*campo;
    int signo;
    int suelo;
};

// The entry of `key` (or of the key whose auto-repeat `key` is), or nullptr.
const TeclaDeMarca* tecla_de_marca(std::string_view key);
// The key's change with `paso` pixels: a decrease of a size ends at or above its floor.
void aplicar(const TeclaDeMarca& tecla, int paso, tracker::Calibration& marcas);

// Tab: shows the operator panels when they are hidden (every panel with its controls), hides them
// when they are shown (pinned panels stay on screen, without their size and pin buttons). Pinned
// panels are pointed back at `admin_ui`, so that one unpinned later returns under it.
void tab(engine::Entity& admin_ui, interface::RegistroPaneles& paneles);
// P, before its replay: every unpinned panel and the operator panels hidden, the pinned ones shown
// without their controls.
void ocultar_para_repeticion(engine::Entity& admin_ui, interface::RegistroPaneles& paneles);

}  // namespace quorvex::programa::teclas
