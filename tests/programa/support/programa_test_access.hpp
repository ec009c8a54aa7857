// The entry module's tests' access point to the program state (declared as a friend of
// Programa). Test code only; never linked into the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "programa.hpp"

namespace quorvex::programa {

struct ProgramaTestAccess {
    static engine::Application& app(Programa& p) { return *p.app; }
    static tracker::RealTimeTracker& tracker(Programa& p) { return *p.tracker_instance; }
    static scene::PelotaSoftball* pelota(Programa& p) { return p.pelota.get(); }
    static scene::camaras::StadiumCamera& camara_libre(Programa& p) { return *p.camara_libre; }
    static const std::string& modo_actual(const Programa& p) { return p.modo_actual; }
    static bool& pending_config_save(Programa& p) { return p.pending_config_save; }
    static double& last_config_change_time(Programa& p) { return p.last_config_change_time; }
    static double last_preview_update(const Programa& p) { return p.last_preview_update; }
    static interface::InterfazManagerEntrada* ui_manager(Programa& p) { return p.ui_manager.get(); }
    static engine::Handle<engine::Entity>& admin_ui(Programa& p) { return p.admin_ui; }
    static engine::Handle<engine::Entity>& preview_panel(Programa& p) { return p.preview_panel; }
    static engine::Handle<engine::Entity>& aviso_sin_camara(Programa& p) { return p.aviso_sin_camara; }
    static const std::vector<engine::Handle<engine::Button>>& cam_buttons(const Programa& p) {
        return p.cam_buttons;
    }
    static const std::shared_ptr<engine::Texture>& video_tex(const Programa& p) { return p.video_tex_; }

    // The frame hook at wall-clock time `ahora`, and start-up steps 19 to 22.
    static void actualizar(Programa& p, double ahora) { p.actualizar(ahora); }
    static void crear_interfaz_manager(Programa& p) { p.crear_interfaz_manager(); }
};

}  // namespace quorvex::programa
