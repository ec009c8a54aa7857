// What the scene and the entry module need of the interface manager, and nothing more: the ball
// proposes each tracked pitch through it, the field themes read the operator's fog density from its
// configuration, and the entry module reaches a little more of it (InterfazManagerEntrada: the panel
// objects of the last rebuild, the settings menu switch and the movable panels' registry, which its
// Tab and P keys drive). The interface implements it; until the entry module hands one over, the
// scene holds nullptr and skips what depends on it.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/widgets.hpp"

namespace quorvex::scene {

class InterfazManagerEntrada;

// The three callbacks the entry module hands the interface manager when it makes it.
using SetCameraCallback = std::function<void(std::string_view view_name)>;  // a fixed view
using SeguimientoCallback = std::function<void()>;                          // the follow view
using ThemeChangeCallback = std::function<void(InterfazManagerEntrada& manager)>;

class InterfazManagerBase {
public:
    virtual ~InterfazManagerBase() = default;

    // A finished pitch for the operator to confirm: the plate crossing in metres and whether the
    // strike test calls it a strike.
    virtual void proponer_pitcheo(float final_x, float final_y, bool is_strike) = 0;

    // The in-memory copy of ui_config.json (`config` of the interface manager).
    virtual const nlohmann::ordered_json& config() const = 0;
};

// A movable panel (the interface's PanelMaster) as Tab and P see it: pinned panels hang from the
// interface layer itself and stay on screen while the operator panels are hidden.
class PanelMovible : public engine::Draggable {
public:
    explicit PanelMovible(engine::Entity& parent) : engine::Draggable({}, &parent) {}

    bool is_pinned() const { return is_pinned_; }
    // Where the panel hangs when it is not pinned; Tab points it at the current operator panels.
    engine::Handle<engine::Entity> original_parent;
    // The panel's size and pin buttons (and its extra controls) shown and usable, or hidden and
    // disabled.
    virtual void set_controls_visible(bool visible) = 0;

protected:
    bool is_pinned_ = false;
};

// PanelMaster's registry `_instances`: every movable panel of the current overlay in the order
// made, and the class operations over it. Each operation passes over a panel on which it fails.
class RegistroPaneles {
public:
    const std::vector<engine::Handle<PanelMovible>>& _instances() const { return instances_; }
    void add(PanelMovible& panel) { instances_.emplace_back(panel); }

    // Every panel shown and enabled.
    void show_all() {
        each([](PanelMovible& p) {
            p.set_visible(true);
            p.set_enabled(true);
        });
    }
    // Every panel that is not pinned hidden and disabled.
    void hide_unpinned() {
        each([](PanelMovible& p) {
            if (p.is_pinned()) return;
            p.set_visible(false);
            p.set_enabled(false);
        });
    }
    // set_controls_visible(visible) on every panel.
    void toggle_all_controls(bool visible) {
        each([visible](PanelMovible& p) { p.set_controls_visible(visible); });
    }
    // Destroys every panel (the rebuild) and empties the registry.
    void destroy_all() {
        each([](PanelMovible& p) { p.destroy(); });
        instances_.clear();
    }

private:
    template <class F>
    void each(F&& f) {
        for (const auto& handle : instances_) {
            if (!handle) continue;
            try {
                f(*handle);
            } catch (const std::exception&) {
                // One panel that fails does not stop the others.
            }
        }
    }
    std::vector<engine::Handle<PanelMovible>> instances_;
};

// What the entry module reaches besides: the panel objects of the last overlay rebuild, the
// interface theme, the panels' registry and the operations it calls. The interface manager fills
// the fields at every rebuild.
class InterfazManagerEntrada : public InterfazManagerBase {
public:
    engine::Handle<engine::Entity> admin_ui;       // root of the operator panels
    engine::Handle<engine::Entity> preview_panel;  // the quad of the live preview, without a texture
    // The preview's notice that no camera gives pictures, over the preview panel, hidden: the entry
    // module shows it while the tracker's camera is not open.
    engine::Handle<engine::Entity> aviso_sin_camara;
    std::vector<engine::Handle<engine::Button>> cam_buttons;  // Umpire, Bateador, Cenital, Seguimiento
    std::string tema_actual;
    // The colours in which the theme paints the current view's button and the others, when the
    // interface gives them: the entry module highlights the current view in them after a rebuild.
    struct ColoresVistas {
        engine::Color activa;
        engine::Color inactiva;
    };
    std::optional<ColoresVistas> colores_vistas;

    // Builds the whole overlay for tema_actual.
    virtual void renderizar() = 0;
    // Paints every view button in `c_btn_idle` and `btn` in `c_accent`, then applies the view
    // through the entry module's callbacks.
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

}  // namespace quorvex::scene
