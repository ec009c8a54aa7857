// Buttons, draggable buttons and sliders of the overlay. No GL.
#include "quorvex/engine/widgets.hpp"

#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::engine {

namespace {
constexpr Color BUTTON_COLOR{0.15f, 0.15f, 0.15f, 1.0f};
constexpr Vec3 BUTTON_SCALE{0.25f, 0.075f, 1.0f};
// Depth of a widget's own parts in front of it (its units).
constexpr float LABEL_DEPTH = -0.01f;
constexpr float KNOB_DEPTH = -0.02f;
constexpr float VALUE_TEXT_DEPTH = -0.03f;
constexpr float COLLIDER_DEPTH = 0.01f;
constexpr Color BAR_COLOR{0.35f, 0.35f, 0.35f, 1.0f};
constexpr Color KNOB_COLOR{0.9f, 0.9f, 0.9f, 1.0f};
constexpr float LABEL_GAP = 0.02f;
// The value above the knob, in the slider's units (a slider is often drawn at half scale).
constexpr float VALUE_TEXT_SCALE = 1.6f;

// A null parent puts the widget on the current scene's UI layer, so every widget hangs under some
// entity.
Entity* overlay_parent(Entity* parent) { return parent != nullptr ? parent : &Scene::current().ui(); }

// The pointer in `e`'s own frame.
Vec2 pointer_in(const Entity& e) {
    const Vec2 p = e.scene().input().pointer();
    const Mat4 m = e.world_matrix();
    // A zero scale makes the world matrix singular, and inverting it would give garbage. The raw
    // pointer is returned instead.
    if (std::abs(glm::determinant(m)) < 1e-12f) return p;
    return Vec2(glm::inverse(m) * Vec4(p, 0.0f, 1.0f));
}
}  // namespace

// Gives the pointer in the frame where `position()` is expressed, so the two can be compared
// directly. An entity without a parent uses the identity.
Vec2 pointer_in_parent_of(const Entity& e) {
    const Vec2 p = e.scene().input().pointer();
    const Mat4 parent = e.parent() != nullptr ? e.parent()->world_matrix() : Mat4(1.0f);
    if (std::abs(glm::determinant(parent)) < 1e-12f) return p;
    return Vec2(glm::inverse(parent) * Vec4(p, 0.0f, 1.0f));
}

// --- Button -----------------------------------------------------------------------------------------

Button::Button(std::string text, Entity* parent) : Entity(overlay_parent(parent)) {
    set_name("button");
    set_model(meshes::quad());
    set_color(BUTTON_COLOR);
    set_unlit(true);
    // A unit box in local space. It scales with the entity, so it always covers the drawn quad.
    set_collider(BoxCollider{Vec3(0.0f), Vec3(1.0f, 1.0f, COLLIDER_DEPTH)});
    // `label_` is set before any scale change, because `on_scale_changed` dereferences it.
    label_ = &spawn<Text>(std::move(text), this);
    label_->set_origin(Vec2(0.0f));
    label_->set_z(LABEL_DEPTH);
    set_scale(BUTTON_SCALE);
}

void Button::set_text(std::string text) { label_->set_text(std::move(text)); }

void Button::set_text_scale(float s) {
    text_scale_ = s;
    on_scale_changed();
}

void Button::on_scale_changed() {
    const Vec3 s = scale();
    auto inv = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    // Counter-scales the label so its size follows `text_scale_` and not the button's scale. For
    // example, a scale of 0.25 x 0.075 with `text_scale_` 1 gives the label 4 x 13.33. A zero axis
    // gives 0 there rather than dividing by zero.
    label_->set_scale(Vec3(text_scale_ * inv(s.x), text_scale_ * inv(s.y), 1.0f));
}

Color Button::highlight_color() const { return highlight_ ? *highlight_ : color::tint(color(), TINT_AMOUNT); }
Color Button::pressed_color() const { return pressed_ ? *pressed_ : color::tint(color(), -TINT_AMOUNT); }

Color Button::draw_color() const {
    // Pressed takes precedence over hovered, so a held button keeps its pressed colour even while
    // the pointer is elsewhere.
    if (pressed_state_) return pressed_color();
    if (hovered()) return highlight_color();
    return color();
}

void Button::input(std::string_view key) {
    if (key == "left mouse down") {
        if (!hovered()) return;
        pressed_state_ = true;
        scene().hold_pointer(*this);  // the release comes even if the button is disabled meanwhile
        // `on_click` fires on the press, not on the release.
        if (on_click) on_click();
    } else if (key == "left mouse up") {
        // Any release clears the pressed state, whether or not the pointer is still over the
        // button.
        pressed_state_ = false;
    }
}

// --- Draggable --------------------------------------------------------------------------------------

Draggable::Draggable(std::string text, Entity* parent) : Button(std::move(text), parent) {
    set_name("draggable");
}

void Draggable::start_drag() {
    dragging_ = true;
    // The offset keeps the grabbed point under the pointer. For example, position 0.3 and pointer
    // 0.25 give 0.05, so the widget does not jump to the pointer.
    grab_offset_ = Vec2(position()) - pointer_in_parent_of(*this);
}

void Draggable::input(std::string_view key) {
    // Evaluated before `Button::input`, because `on_click` runs inside it and may move or hide
    // this entity.
    const bool press_on_me = key == "left mouse down" && hovered();
    Button::input(key);
    // `on_click` may have destroyed this entity, so no member is touched afterwards.
    if (destroyed()) return;
    if (press_on_me)
        start_drag();
    else if (key == "left mouse up" && dragging_) {
        dragging_ = false;
        drop();
    }
}

void Draggable::update() {
    if (!dragging_) return;
    const Vec2 p = pointer_in_parent_of(*this) + grab_offset_;
    set_x(p.x);
    set_y(p.y);
}

// --- Slider -----------------------------------------------------------------------------------------

Slider::Slider(float min, float max, float start, float step, Entity* parent, float length)
    : Entity(overlay_parent(parent)), min_(min), max_(max), step_(std::max(0.0f, step)), length_(length) {
    // A step below zero becomes 0, which means continuous values with no snapping.
    set_name("slider");
    bar_ = &spawn<Button>("", this);
    bar_->set_scale(Vec3(length_, BAR_HEIGHT, 1.0f));
    // Centring the bar at half its length makes it span 0 to `length_`, the same range
    // `place_knob` uses for the knob.
    bar_->set_x(length_ * 0.5f);
    set_bar_color(BAR_COLOR);
    knob_ = &spawn<Button>("", this);
    knob_->set_scale(Vec3(KNOB_SIZE, KNOB_SIZE, 1.0f));
    knob_->set_z(KNOB_DEPTH);
    set_knob_color(KNOB_COLOR);
    value_text_ = &spawn<Text>("", this);
    value_text_->set_origin(Vec2(0.0f, -0.5f));
    value_text_->set_position(Vec3(0.0f, KNOB_SIZE * 0.5f, VALUE_TEXT_DEPTH));
    value_text_->set_scale(VALUE_TEXT_SCALE);
    bar_->on_click = [this] {
        dragging_ = true;
        // A click on the bar uses a zero offset, so the knob jumps to the pointer.
        grab_offset_ = 0.0f;
        // Holding the pointer lets the slider receive the release even when the pointer has left
        // it.
        scene().hold_pointer(*this);
    };
    knob_->on_click = [this] {
        dragging_ = true;
        // A click on the knob keeps the knob's distance from the pointer, so grabbing it
        // off-centre does not make it jump.
        grab_offset_ = knob_->x() - pointer_in(*this).x;
        scene().hold_pointer(*this);
    };
    value_ = snap(start);
    place_knob();
}

float Slider::snap(float v) const {
    // `min_` may exceed `max_` for a reversed slider, so the clamp uses the ordered pair.
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    // Steps are counted from `min_`. With min 0, step 0.25 and v 0.6, round(2.4) = 2 gives 0.5.
    // The second clamp keeps a rounded step that overshoots inside the range.
    if (step_ > 0.0f) v = std::clamp(min_ + std::round((v - min_) / step_) * step_, lo, hi);
    return v;
}

void Slider::set_value(float v) {
    value_ = snap(v);
    place_knob();
}

void Slider::place_knob() {
    const float span = max_ - min_;
    // An empty range puts the knob at the start instead of dividing by zero.
    const float t = span != 0.0f ? (value_ - min_) / span : 0.0f;
    knob_->set_x(t * length_);
    value_text_->set_x(t * length_);
    value_text_->set_text(format_value(value_));
}

void Slider::set_knob_color(Color c) {
    knob_->set_color(c);
    knob_->set_highlight_color(c);
    knob_->set_pressed_color(c);
}

void Slider::set_bar_color(Color c) {
    bar_->set_color(c);
    bar_->set_highlight_color(c);
    bar_->set_pressed_color(c);
}

void Slider::set_label(std::string text) {
    if (label_ == nullptr) {
        label_ = &spawn<Text>("", this);
        label_->set_origin(Vec2(0.5f, 0.0f));
        label_->set_x(-LABEL_GAP);
    }
    label_->set_text(std::move(text));
}

void Slider::input(std::string_view key) {
    if (key == "left mouse up" && dragging_) {
        dragging_ = false;
        // The release reports the final value once more, after the per-frame reports made in
        // `update`.
        if (on_value_changed) on_value_changed();
    }
}

void Slider::update() {
    if (!dragging_) return;
    const float x = pointer_in(*this).x + grab_offset_;
    const float t = length_ != 0.0f ? std::clamp(x / length_, 0.0f, 1.0f) : 0.0f;
    const float v = snap(min_ + t * (max_ - min_));
    // Callbacks fire only when the snapped value actually changes, not on every frame of a drag.
    if (v != value_) {
        value_ = v;
        place_knob();
        if (on_value_changed) on_value_changed();
    }
}

std::string Slider::format_value(float v) {
    char buf[48];
    const double r = std::round(static_cast<double>(v) * 100.0) / 100.0;
    // Treating r == 0 as 0.0 turns a negative zero into "0.00" rather than "-0.00".
    std::snprintf(buf, sizeof buf, "%.2f", r == 0.0 ? 0.0 : r);
    std::string s(buf);
    // Only one trailing zero is dropped. "1.50" becomes "1.5" and "2.00" becomes "2.0".
    if (s.size() > 1 && s.back() == '0') s.pop_back();
    return s;
}

}  // namespace quorvex::engine
