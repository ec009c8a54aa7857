// Overlay widgets: buttons, draggable buttons and sliders.
// Owns their pointer behaviour: a button is lighter under the pointer, darker while pressed and
// clicks on the left button's press; a draggable follows the pointer while the left button is held
// after a press on it, keeping the grabbed point under the pointer with no bounds, and calls its drop
// hook on release; a slider calls its change callback in every frame in which its dragged knob moved
// and once more on release, and shows its value with at most two decimals. Only the nearest collider
// under the pointer is hovered, so a widget in front of another takes the press. Never touches GL.
#pragma once

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/text.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quorvex::engine {

// The pointer in the frame of `e`'s parent (its x-y plane), for widgets that follow it.
Vec2 pointer_in_parent_of(const Entity& e);

class Button : public Entity {
public:
    // parent nullptr: the overlay root. A quad of scale (0.25, 0.075) with a box collider.
    explicit Button(std::string text = {}, Entity* parent = nullptr);

    void input(std::string_view key) override;
    Color draw_color() const override;

    std::function<void()> on_click;

    Text& label() { return *label_; }
    void set_text(std::string text);
    std::string text() const { return label_->text(); }
    Color text_color() const { return label_->color(); }
    void set_text_color(Color c) { label_->set_color(c); }
    // Text scale of the label in the button's parent's units (the button's own scale is undone).
    float text_scale() const { return text_scale_; }
    void set_text_scale(float s);

    // Colours under the pointer and while pressed; unless set, the colour tinted 20% towards
    // white and towards black.
    Color highlight_color() const;
    void set_highlight_color(Color c) { highlight_ = c; }
    Color pressed_color() const;
    void set_pressed_color(Color c) { pressed_ = c; }
    bool pressed() const { return pressed_state_; }

    static constexpr float TINT_AMOUNT = 0.2f;

protected:
    void on_scale_changed() override;

private:
    Text* label_;
    float text_scale_ = 1.0f;
    std::optional<Color> highlight_;
    std::optional<Color> pressed_;
    bool pressed_state_ = false;
};

class Draggable : public Button {
public:
    explicit Draggable(std::string text = {}, Entity* parent = nullptr);

    void input(std::string_view key) override;
    void update() override;
    // Called on the release of the left button after a press on the draggable, moved or not.
    virtual void drop() {
        if (on_drop) on_drop();
    }
    std::function<void()> on_drop;
    bool dragging() const { return dragging_; }
    // Starts a drag now, keeping the current pointer point under the pointer.
    void start_drag();

private:
    Vec2 grab_offset_{0.0f};
    bool dragging_ = false;
};

class Slider : public Entity {
public:
    // parent nullptr: the overlay root. The bar runs along +x from the position over `length`.
    // step 0: continuous.
    Slider(float min, float max, float start, float step = 0.0f, Entity* parent = nullptr,
           float length = DEFAULT_LENGTH);

    void input(std::string_view key) override;
    void update() override;

    float value() const { return value_; }
    // Sets the value (clamped, snapped to the step) without calling back.
    void set_value(float v);
    float min_value() const { return min_; }
    float max_value() const { return max_; }
    float step() const { return step_; }

    std::function<void()> on_value_changed;

    void set_knob_color(Color c);
    void set_bar_color(Color c);
    // A label left of the bar; empty: none.
    void set_label(std::string text);
    Button& knob() { return *knob_; }
    Button& bar() { return *bar_; }
    Text& value_text() { return *value_text_; }
    bool dragging() const { return dragging_; }

    // At most two decimals and at least one: 12 -> "12.0", 7.25 -> "7.25", 1/3 -> "0.33".
    static std::string format_value(float v);

    static constexpr float DEFAULT_LENGTH = 0.5f;
    static constexpr float BAR_HEIGHT = 0.025f;
    static constexpr float KNOB_SIZE = 0.05f;

private:
    float snap(float v) const;
    void place_knob();

    float min_;
    float max_;
    float step_;
    float length_;
    float value_;
    Button* bar_;
    Button* knob_;
    Text* value_text_;
    Text* label_ = nullptr;
    float grab_offset_ = 0.0f;
    bool dragging_ = false;
};

}  // namespace quorvex::engine
