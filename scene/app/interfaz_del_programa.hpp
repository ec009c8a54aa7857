// The program's interface manager: the operator overlay with its settings windows, made through
// the entry module's seam (Opciones::crear_interfaz) from the objects the program state hands over.
// main sets it; the tests that run the whole program set it too, to watch the same manager.
#pragma once

#include <memory>

#include "programa.hpp"
#include "quorvex/interface/interfaz_manager.hpp"

namespace quorvex::scene::programa {

// Reads and writes interface::UI_CONFIG_FILE in the working folder; Qt reports to the log file.
std::unique_ptr<interface::InterfazManager> crear_interfaz_del_programa(
    engine::Camera& camera, ViewCallback set_camera_cb, FollowCallback set_camara_seguimiento_cb,
    ThemeChangedCallback on_theme_change, const ContextoInterfaz& contexto);

}  // namespace quorvex::scene::programa
