// The program's interface manager: the operator overlay with its settings windows, made through
// the entry module's seam (Opciones::crear_interfaz) from the objects the program state hands over.
// main sets it; the tests that run the whole program set it too, to watch the same manager.
#pragma once

#include <memory>

#include "programa.hpp"
#include "quorvex/interface/interfaz_manager.hpp"

namespace quorvex::programa {

// Reads and writes ui_config::UI_CONFIG_FILE in the working folder; Qt reports to the log file.
std::unique_ptr<interface::InterfazManager> crear_interfaz_del_programa(
    engine::Camera& camera, interface::SetCameraCallback set_camera_cb,
    interface::SeguimientoCallback set_camara_seguimiento_cb, interface::ThemeChangeCallback on_theme_change,
    const ContextoInterfaz& contexto);

}  // namespace quorvex::programa
