// The overlay's movable pieces, which keep their places in ui_config.json under a fixed panel key:
// PanelMaster, the movable panel (dragged by its background, scaled by its + and - buttons, pinned
// to stay on screen while the operator panels are hidden), and TextoArrastrable, the movable title
// (dragged with the mouse, resized with the wheel until the next rebuild).
//
// A panel's place is a point of the interface layer (y from -0.5 at the bottom to 0.5 at the top),
// a title's a point of its panel's own units. Both write the whole configuration file when a
// drag ends or a button changes them. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/interface/paneles.hpp"
#include "quorvex/ui_config/ui_config.hpp"

namespace quorvex::interface {

using engine::Color;
using engine::Vec2;
using ui_config::ConfigUi;

// The panel's three buttons: squares in a row at its top right corner.
inline constexpr float PANEL_BUTTON_SIZE = 0.025f;
inline constexpr float PANEL_BUTTON_GAP = 0.005f;
inline constexpr Color PANEL_BUTTON_COLOR = engine::color::rgba255(40, 40, 45, 230);
inline constexpr Color PANEL_PIN_COLOR{1.0f, 0.5f, 0.0f, 1.0f};  // orange while pinned
inline constexpr float PANEL_SCALE_UP = 1.1f;
inline constexpr float PANEL_SCALE_DOWN = 0.9f;
// The scales a panel takes: a stored scale outside this range is read as the nearer end (the file
// keeps what it holds), and + and - stop at its ends.
inline constexpr float PANEL_SCALE_MIN = 0.2f;
inline constexpr float PANEL_SCALE_MAX = 5.0f;
// The title bar across the top of the window, in front of every panel.
inline constexpr float TITLE_BAR_HEIGHT = 0.05f;
// What of a panel must lie inside the window, below the title bar, for it to stay where it was
// left: the strip along its top edge from its right edge leftwards, with its three buttons and
// this much of its background beside them to grab it by (in the panel's units, at most the panel).
inline constexpr float PANEL_GRAB_ROOM = 0.05f;
inline constexpr Vec2 PANEL_REACH{3 * (PANEL_BUTTON_SIZE + PANEL_BUTTON_GAP) + PANEL_GRAB_ROOM,
                                  PANEL_BUTTON_SIZE + 2 * PANEL_BUTTON_GAP};
inline constexpr double PIN_MOVE_DELAY = 0.01;  // seconds of frame time
inline constexpr float TITLE_SCALE_UP = 1.05f;
inline constexpr float TITLE_SCALE_DOWN = 0.95f;

class PanelMaster : public PanelMovible {
public:
    // Registers itself in `registro`; place, scale and pin state come from the configuration's
    // `positions`, `scales` and `pinned` under `key_name` (each table added when absent), else
    // `default_pos`, 1 and not pinned. The scale is kept within PANEL_SCALE_MIN to PANEL_SCALE_MAX
    // and the place kept while the panel's PANEL_REACH lies inside the window below the title bar
    // (a panel may be left hanging partly off); else it is pulled back so that the whole panel lies
    // there, its title, buttons and every control on it in reach (a panel larger than that keeps
    // its top right corner there, where its +, - and pin buttons are).
    // `z`: its depth under `parent`.
    PanelMaster(std::string key_name, Vec2 default_pos, ConfigUi& config_dict, Vec2 quad_scale,
                Color quad_color, RegistroPaneles& registro, engine::Entity& parent, float z = 0.0f);

    // Stores the place, rounded to three decimals, and writes the file (every release after a
    // press on the background, moved or not).
    void drop() override;
    // The + and - buttons: scale times 1.1 or 0.9, stopping at PANEL_SCALE_MAX and
    // PANEL_SCALE_MIN, stored rounded to three decimals.
    void _aumentar();
    void _disminuir();
    // The pin button: pinned panels hang from the interface layer itself.
    void toggle_pin();
    void set_controls_visible(bool visible) override;

    const std::string key_name;
    ConfigUi& config_dict;
    // Further controls shown, hidden, enabled and disabled with the panel's own three buttons.
    std::vector<engine::Handle<engine::Entity>> extra_controls;
    engine::Entity* quad;  // the visible background
    engine::Button* b_plus;
    engine::Button* b_minus;
    engine::Button* b_pin;

private:
    void escalar(float factor);
    void pintar_pin();
};

// How a movable title is drawn: its runs, scale, colour, which point of the text sits at its place,
// and its depth in front of its panel.
struct Rotulo {
    std::vector<engine::TextRun> runs;
    float scale = 1.0f;
    Color color = engine::color::white;
    Vec2 origin{0.0f, 0.0f};
    float z = -1.0f;
};

class TextoArrastrable : public engine::Text {
public:
    // A title on `parent` at the place stored under `key_name` in `positions` (added when absent),
    // else at `default_pos`, in the panel's units; a stored place off a PanelMaster's background
    // is pulled to its edge.
    TextoArrastrable(std::string key_name, Vec2 default_pos, ConfigUi& config_dict, engine::Entity& parent,
                     const Rotulo& rotulo);

    // Over the title: "left mouse down" starts a drag, the wheel scales it by 1.05 or 0.95 (not
    // stored); anywhere: "left mouse up" ends a drag and stores the place.
    void input(std::string_view key) override;
    // While dragging, the title moves with the pointer, the grabbed point staying under it.
    void update() override;

    const std::string key_name;
    ConfigUi& config_dict;
    bool dragging() const { return dragging_; }

private:
    bool dragging_ = false;
    Vec2 grab_offset_{0.0f};
};

}  // namespace quorvex::interface
