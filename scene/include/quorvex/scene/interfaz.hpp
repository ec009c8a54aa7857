// What the scene needs of the interface manager, and nothing more: the ball proposes each tracked
// pitch through it, and the field themes take the operator's fog density from it.
// The interface implements it; until the entry module hands one over, the scene holds nullptr and
// skips what depends on it.
#pragma once

#include <optional>

namespace quorvex::scene {

class InterfazManagerBase {
public:
    virtual ~InterfazManagerBase() = default;

    // A finished pitch for the operator to confirm: the plate crossing in metres and whether the
    // strike test calls it a strike.
    virtual void proponer_pitcheo(float final_x, float final_y, bool is_strike) = 0;

    // The operator's fog density (video_settings/niebla of ui_config.json), read within its bounds;
    // nothing while none is stored (each field theme keeps its own).
    virtual std::optional<double> niebla() const = 0;
};

}  // namespace quorvex::scene
