// The update prompt on the engine's overlay: the program's UpdatePromptView. Owns update_panel
// (backdrop, txt_status, the two buttons) and the entity whose frame hook drains the updater's
// hand-off. Never talks to the network or the update files; every call comes on the main thread.
#pragma once

#include <functional>
#include <string>

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/updater/prompt_view.hpp"

namespace quorvex::updater {

class OverlayUpdatePrompt final : public UpdatePromptView {
public:
    explicit OverlayUpdatePrompt(engine::Application& app) : app_(app) {}
    ~OverlayUpdatePrompt() override;
    OverlayUpdatePrompt(const OverlayUpdatePrompt&) = delete;
    OverlayUpdatePrompt& operator=(const OverlayUpdatePrompt&) = delete;

    void install_frame_hook(std::function<void()> each_frame) override;
    void show_prompt(const UpdatePromptLayout& layout, const std::string& status_text,
                     std::function<void()> on_update_now, std::function<void()> on_later) override;
    void set_status_text(const std::string& text) override;
    void disable_buttons() override;
    void destroy_prompt() override;
    void end_program() override;

    // What the prompt shows (empty while there is none).
    engine::Handle<engine::Entity> update_panel;
    engine::Handle<engine::Entity> backdrop;
    engine::Handle<engine::Text> txt_status;
    engine::Handle<engine::Button> btn_update_now;
    engine::Handle<engine::Button> btn_later;
    engine::Handle<engine::Entity> frame_hook;

private:
    engine::Application& app_;
};

}  // namespace quorvex::updater
