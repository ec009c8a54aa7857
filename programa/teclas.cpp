// The entry module's keyboard bindings: Escape, Tab, F1, P and R at any time, the calibration keys
// only while the operator panels are shown, each of them marking the calibration file for the frame
// hook's debounced save.
#include "teclas.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "programa.hpp"
#include "programa_detalle.hpp"

namespace quorvex::programa {

namespace teclas {

namespace {

using tracker::Calibration;

constexpr std::string_view HOLD = " hold";
constexpr int SUELO_ZONA = 10;    // the strike-zone box and the pitcher's line
constexpr int SUELO_WINDUP = 20;  // the windup box

// In the order the bindings are tested; each key event matches at most one row.
constexpr TeclaDeMarca TECLAS_DE_MARCA[] = {
    {"z", &Calibration::sz_width, -1, SUELO_ZONA},
    {"x", &Calibration::sz_width, +1, 0},
    {"c", &Calibration::sz_height, -1, SUELO_ZONA},
    {"v", &Calibration::sz_height, +1, 0},
    {"q", &Calibration::pitcher_width, -1, SUELO_ZONA},
    {"e", &Calibration::pitcher_width, +1, 0},
    {"7", &Calibration::windup_w, -1, SUELO_WINDUP},
    {"8", &Calibration::windup_w, +1, 0},
    {"9", &Calibration::windup_h, -1, SUELO_WINDUP},
    {"0", &Calibration::windup_h, +1, 0},
    {"up arrow", &Calibration::home_y, +1, 0},
    {"down arrow", &Calibration::home_y, -1, 0},
    {"left arrow", &Calibration::home_x, -1, 0},
    {"right arrow", &Calibration::home_x, +1, 0},
    {"w", &Calibration::pitcher_y, +1, 0},
    {"s", &Calibration::pitcher_y, -1, 0},
    {"a", &Calibration::pitcher_x, -1, 0},
    {"d", &Calibration::pitcher_x, +1, 0},
    {"t", &Calibration::windup_y, +1, 0},
    {"g", &Calibration::windup_y, -1, 0},
    {"f", &Calibration::windup_x, -1, 0},
    {"h", &Calibration::windup_x, +1, 0},
};

std::vector<interface::PanelMovible*> fijados(const interface::RegistroPaneles& paneles) {
    std::vector<interface::PanelMovible*> out;
    for (const auto& p : paneles._instances())
        if (p && p->is_pinned()) out.push_back(p.get());
    return out;
}

}  // namespace

const TeclaDeMarca* tecla_de_marca(std::string_view key) {
    if (key.ends_with(HOLD)) key.remove_suffix(HOLD.size());
    for (const TeclaDeMarca& t : TECLAS_DE_MARCA)
        if (t.tecla == key) return &t;
    return nullptr;
}

void aplicar(const TeclaDeMarca& tecla, int paso, Calibration& marcas) {
    int& v = marcas.*tecla.campo;
    // Positions have no bounds but those of the numbers themselves.
    const std::int64_t nuevo = static_cast<std::int64_t>(v) + static_cast<std::int64_t>(tecla.signo) * paso;
    const std::int64_t suelo =
        tecla.signo < 0 && tecla.suelo > 0 ? tecla.suelo : std::numeric_limits<int>::min();
    v = static_cast<int>(std::clamp<std::int64_t>(std::max(nuevo, suelo), std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void tab(engine::Entity& admin_ui, interface::RegistroPaneles& paneles) {
    const bool mostrar = !admin_ui.enabled();
    try {
        const std::vector<interface::PanelMovible*> pinned = fijados(paneles);
        for (interface::PanelMovible* p : pinned) p->original_parent = admin_ui;
        admin_ui.set_enabled(mostrar);
        if (mostrar) {
            paneles.show_all();
            paneles.toggle_all_controls(true);
        } else {
            // A pinned panel hangs from the interface layer itself, so it stays on screen.
            for (interface::PanelMovible* p : pinned) p->set_enabled(true);
            paneles.toggle_all_controls(false);
        }
    } catch (const std::exception&) {
        // The panels can still be shown and hidden by their visible flags.
        const bool visible = !admin_ui.visible();
        admin_ui.set_visible(visible);
        for (engine::Entity* child : admin_ui.children()) child->set_visible(visible);
    }
}

void ocultar_para_repeticion(engine::Entity& admin_ui, interface::RegistroPaneles& paneles) {
    paneles.hide_unpinned();
    admin_ui.set_enabled(false);
    for (interface::PanelMovible* p : fijados(paneles)) {
        p->set_visible(true);
        p->set_enabled(true);
        p->set_controls_visible(false);
    }
}

}  // namespace teclas

void Programa::input(std::string_view key) {
    const int paso = app->scene().input().held("shift") ? teclas::PASO_CON_SHIFT : teclas::PASO;
    if (key == "escape") {
        if (ui_manager) ui_manager->toggle_config_panel();
        return;
    }
    if (key == "tab") {
        if (admin_ui && ui_manager) teclas::tab(*admin_ui, ui_manager->paneles());
        return;
    }
    if (key == "f1") {
        app->set_fps_counter_visible(!app->fps_counter_visible());
        return;
    }
    // While the operator panels are hidden only Tab, F1, P and R act.
    const bool ocultos = admin_ui && !admin_ui->enabled();
    if (ocultos && key != "p" && key != "r") return;
    if (key == "p") {
        if (admin_ui && ui_manager) teclas::ocultar_para_repeticion(*admin_ui, ui_manager->paneles());
        if (pelota) pelota->replay_last_pitch();
        return;
    }

    bool calibracion = false;
    if (const teclas::TeclaDeMarca* tecla = teclas::tecla_de_marca(key)) {
        tracker_instance->update_calibration(
            [&](tracker::Calibration& c) { teclas::aplicar(*tecla, paso, c); });
        calibracion = true;
    } else if (key == "i") {
        tracker_instance->invert_perspective();
        calibracion = true;
    } else if (key == "u") {
        tracker_instance->update_calibration([](tracker::Calibration& c) { c.invert_x = !c.invert_x; });
        calibracion = true;
    } else if (key == "r") {
        if (pelota) pelota->reset_position();
    }
    if (calibracion) {
        // The frame hook writes the file in the first frame more than 0.5 s after the last key.
        pending_config_save = true;
        last_config_change_time = detalle::reloj();
    }
}

}  // namespace quorvex::programa
