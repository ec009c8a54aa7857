// "Ajustes de Cámara": the capture device, the frame size with its frame rate, and the flips.
// The choices come from the camera probe, which runs on a background thread of its own while the
// window shows "Buscando configuraciones..." and hands its lists to the window's event loop
// (dropped when the window has been closed meanwhile). "Aplicar" mirrors the calibration marks
// when a flip changes and hands the choice to the tracker's camera change; when that camera does
// not open, the window says so under its buttons until a later change opens one.
#pragma once

#include <memory>

#include <QDialog>

#include "look.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace quorvex::interface_windows {

class PanelCamara final : public QDialog {
public:
    PanelCamara(const SettingsContext& ctx, MenuColors colors);
    ~PanelCamara() override;

    // Builds the controls from the probe's lists; on the main thread, once.
    void update_ui(const ProbeLists& lists);
    void aplicar();
    bool controls_built() const { return aplicar_ != nullptr; }

private:
    void scan_configs_in_background();

    const SettingsContext& ctx_;
    SettingsLook look_;
    // Read on the main thread only: false once the window is gone, so late lists are dropped.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    QVBoxLayout* column_ = nullptr;
    QComboBox* camaras_ = nullptr;
    QComboBox* resoluciones_ = nullptr;
    QCheckBox* flip_h_ = nullptr;
    QCheckBox* flip_v_ = nullptr;
    QPushButton* aplicar_ = nullptr;
    QLabel* aviso_ =
        nullptr;  // "No se pudo abrir la cámara {n}" after an "Aplicar" whose camera did not open
};

}  // namespace quorvex::interface_windows
