// The interface tests' one access point to the interface manager's internals: the state a test
// sets up directly (the theme without its write, the count and the pitch history) and the pieces
// it looks at that the manager keeps to itself.
#pragma once

#include <string>
#include <vector>

#include "quorvex/interface/interfaz_manager.hpp"

namespace quorvex::interface {

struct InterfazManagerTestAccess {
    static std::string& tema_actual(InterfazManager& m) { return m.tema_actual_; }
    static Conteo& conteo(InterfazManager& m) { return m.conteo_; }
    static std::vector<PitchCard>& pitch_history(InterfazManager& m) { return m.pitch_history_; }
    static engine::Handle<engine::Entity> temp_pitch_dot(const InterfazManager& m) {
        return m.temp_pitch_dot_;
    }
};

}  // namespace quorvex::interface
