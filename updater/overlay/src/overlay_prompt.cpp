// The update prompt drawn on the engine's overlay, and the hand-off's frame hook. Builds exactly
// the layout the updater hands over; decides nothing about when it is shown.
#include "quorvex/updater/overlay_prompt.hpp"

#include <utility>

#include "quorvex/engine/mesh.hpp"

namespace quorvex::updater {

namespace {

// In front of the backdrop, on the same panel (smaller z is nearer on the overlay).
constexpr float IN_FRONT_OF_BACKDROP = -0.01f;

engine::Color color_of(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

// An entity without a model whose frame hook runs the updater's hand-off.
class HandoffHook final : public engine::Entity {
public:
    explicit HandoffHook(std::function<void()> each_frame) : each_frame_(std::move(each_frame)) {
        set_name("update_handoff");
    }
    void update() override {
        if (each_frame_) each_frame_();
    }

private:
    std::function<void()> each_frame_;
};

engine::Button& make_button(const PromptButtonLayout& b, engine::Entity& panel,
                            std::function<void()> on_click) {
    auto& button = engine::spawn<engine::Button>(std::string(b.text), &panel);
    button.set_scale(engine::Vec3(b.width, b.height, 1.0f));
    button.set_position({b.x, b.y, IN_FRONT_OF_BACKDROP});
    button.set_color(color_of(b.color));
    button.on_click = std::move(on_click);
    return button;
}

}  // namespace

OverlayUpdatePrompt::~OverlayUpdatePrompt() {
    if (frame_hook) frame_hook->destroy();
    destroy_prompt();
}

void OverlayUpdatePrompt::install_frame_hook(std::function<void()> each_frame) {
    if (frame_hook) frame_hook->destroy();
    frame_hook = engine::spawn<HandoffHook>(std::move(each_frame));
}

void OverlayUpdatePrompt::show_prompt(const UpdatePromptLayout& layout, const std::string& status_text,
                                      std::function<void()> on_update_now, std::function<void()> on_later) {
    destroy_prompt();
    auto& panel = engine::spawn<engine::Entity>(&app_.ui());
    panel.set_name("update_panel");
    panel.set_z(layout.panel_z);
    update_panel = panel;

    auto& back = engine::spawn<engine::Entity>(&panel);
    back.set_model(engine::meshes::quad());
    back.set_scale(engine::Vec3(layout.backdrop_scale, layout.backdrop_scale, 1.0f));
    back.set_color(color_of(layout.backdrop_color));
    if (layout.backdrop_has_collider) back.set_collider(engine::BoxCollider{});
    backdrop = back;

    auto& text = engine::spawn<engine::Text>(status_text, &panel);
    text.set_name("txt_status");
    text.set_color(color_of(layout.status_color));
    text.set_scale(layout.status_scale);
    text.set_origin({layout.status_origin_x, layout.status_origin_y});
    text.set_position({layout.status_x, layout.status_y, IN_FRONT_OF_BACKDROP});
    txt_status = text;

    btn_update_now = make_button(layout.update_now, panel, std::move(on_update_now));
    btn_later = make_button(layout.later, panel, std::move(on_later));
}

void OverlayUpdatePrompt::set_status_text(const std::string& text) {
    if (txt_status) txt_status->set_text(text);
}

void OverlayUpdatePrompt::disable_buttons() {
    if (btn_update_now) btn_update_now->set_enabled(false);
    if (btn_later) btn_later->set_enabled(false);
}

void OverlayUpdatePrompt::destroy_prompt() {
    if (update_panel) update_panel->destroy();
    update_panel.reset();
    backdrop.reset();
    txt_status.reset();
    btn_update_now.reset();
    btn_later.reset();
}

void OverlayUpdatePrompt::end_program() { app_.quit(); }

}  // namespace quorvex::updater
