// "Editor de Interfaz": the colours and camera-button layout of the interface theme
// "Personalizado". Every accepted change stores `custom_ui_theme` (the whole colour table) or
// `custom_ui_layout`, writes ui_config.json and, while that theme is shown, rebuilds the overlay.
#pragma once

#include <map>
#include <string>

#include <QDialog>

#include <nlohmann/json.hpp>

#include "look.hpp"

namespace quorvex::interface_windows {

class EditorInterfaz final : public QDialog {
public:
    EditorInterfaz(const SettingsContext& ctx, MenuColors colors);

    void pick_color(const std::string& key, QPushButton* btn_col);
    void restablecer();
    void toggle_layout();

private:
    void reconstruir();

    const SettingsContext& ctx_;
    // The colour table: a copy of the stored `custom_ui_theme` or, while none is stored, of the
    // built-in set; stored whole at each change.
    nlohmann::ordered_json colores_;
    std::string layout_;
    std::map<std::string, QPushButton*> botones_;
    QPushButton* btn_layout_ = nullptr;
};

}  // namespace quorvex::interface_windows
