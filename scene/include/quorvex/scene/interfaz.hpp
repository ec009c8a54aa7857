// What the scene needs of the interface manager, and nothing more: the ball proposes each tracked
// pitch through it, and the field themes read the operator's fog density from its configuration.
// The entry module reaches a little more of it (InterfazManagerEntrada). The interface implements
// both; until the entry module hands one over, the scene holds nullptr and skips what depends on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/widgets.hpp"

namespace quorvex::scene {

class InterfazManagerBase {
public:
    virtual ~InterfazManagerBase() = default;

    // A finished pitch for the operator to confirm: the plate crossing in metres and whether the
    // strike test calls it a strike.
    virtual void proponer_pitcheo(float final_x, float final_y, bool is_strike) = 0;

    // The in-memory copy of ui_config.json (`config` of the interface manager).
    virtual const nlohmann::ordered_json& config() const = 0;
};

// What the entry module reaches besides: the panel objects of the last overlay rebuild, the
// interface theme, and the operations it calls. The interface manager fills the fields at every
// rebuild.
class InterfazManagerEntrada : public InterfazManagerBase {
public:
    engine::Handle<engine::Entity> admin_ui;       // root of the operator panels
    engine::Handle<engine::Entity> preview_panel;  // the quad of the live preview, without a texture
    std::vector<engine::Handle<engine::Button>> cam_buttons;  // Umpire, Bateador, Cenital, Seguimiento
    std::string tema_actual;

    // Builds the whole overlay for tema_actual.
    virtual void renderizar() = 0;
    // Paints every view button in `c_btn_idle` and `btn` in `c_accent`, then applies the view
    // through the entry module's callbacks.
    virtual void btn_click(std::string_view view_name, engine::Button* btn, engine::Color c_accent,
                           engine::Color c_btn_idle) = 0;
};

}  // namespace quorvex::scene
