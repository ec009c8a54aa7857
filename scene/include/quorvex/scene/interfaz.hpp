// What the scene needs of the interface manager, and nothing more: the ball proposes each tracked
// pitch through it, and the field themes read the operator's fog density from its configuration.
// The interface implements it; until the entry module hands one over, the scene holds nullptr and
// skips what depends on it.
#pragma once

#include <nlohmann/json.hpp>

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

}  // namespace quorvex::scene
