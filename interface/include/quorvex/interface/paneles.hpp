// The movable panels as the entry module's Tab and P keys see them, and their registry: every movable
// panel of the current overlay in the order made (PanelMaster, panel_master.hpp, is the panel).
#pragma once

#include <exception>
#include <vector>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/widgets.hpp"

namespace quorvex::interface {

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

}  // namespace quorvex::interface
