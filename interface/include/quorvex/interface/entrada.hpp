// What the entry module reaches of the interface manager: the three callbacks it hands over when it
// makes it, the panel objects of the last rebuild, the settings menu switch and the movable panels'
// registry, which its Tab and P keys drive. InterfazManager implements it; the entry module's tests
// hand stand-ins.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/interface/paneles.hpp"
#include "quorvex/scene/interfaz.hpp"

namespace quorvex::interface {

class InterfazManagerEntrada;

// The three callbacks the entry module hands the interface manager when it makes it.
using SetCameraCallback = std::function<void(std::string_view view_name)>;  // a fixed view
using SeguimientoCallback = std::function<void()>;                          // the follow view
using ThemeChangeCallback = std::function<void(InterfazManagerEntrada& manager)>;

// What the entry module reaches besides: the panel objects of the last overlay rebuild, the
// interface theme, the panels' registry and the operations it calls.
class InterfazManagerEntrada : public scene::InterfazManagerBase {
public:
    virtual engine::Handle<engine::Entity> admin_ui() const = 0;  // root of the operator panels
    // The quad of the live preview, without a texture.
    virtual engine::Handle<engine::Entity> preview_panel() const = 0;
    // The preview's notice that no camera gives pictures, over the preview panel, hidden: the entry
    // module shows it while the tracker's camera is not open.
    virtual engine::Handle<engine::Entity> aviso_sin_camara() const = 0;
    // Umpire, Bateador, Cenital, Seguimiento.
    virtual const std::vector<engine::Handle<engine::Button>>& cam_buttons() const = 0;
    virtual const std::string& tema_actual() const = 0;

    // Builds the whole overlay for tema_actual.
    virtual void renderizar() = 0;
    // Paints every view button in `c_btn_idle` and `btn` in `c_accent`, each label in the colour
    // that reads on its button (the readable-text rule), then applies the view through the entry
    // module's callbacks.
    virtual void btn_click(std::string_view view_name, engine::Button* btn, engine::Color c_accent,
                           engine::Color c_btn_idle) = 0;
    // Opens the settings menu when it is closed and closes it when it is open (Escape); nothing
    // before the first overlay exists.
    virtual void toggle_config_panel() {}
    // The movable panels of the current overlay (PanelMaster's `_instances`).
    virtual RegistroPaneles& paneles() { return sin_paneles_; }

private:
    RegistroPaneles sin_paneles_;
};

}  // namespace quorvex::interface
