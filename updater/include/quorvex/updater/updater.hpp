// The updater: at start a background thread fetches the signed update manifest; a newer version
// is offered on the prompt; "Actualizar Ahora" downloads and verifies the archive with progress,
// starts the apply step and ends the program; "Más Tarde" closes the prompt.
//
// Owns the check and download threads and the hand-off of their on-screen steps to the main
// thread. Never touches the overlay itself: every on-screen step goes through UpdatePromptView,
// on the main thread. Worker threads touch only the network, files and the hand-off's queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvex/common/console.hpp"
#include "quorvex/common/version.hpp"
#include "quorvex/updater/frame_handoff.hpp"
#include "quorvex/updater/prompt_view.hpp"
#include "quorvex/updater/settings.hpp"

namespace quorvex::updater {

// The running program's version, which an offered release must be newer than.
inline constexpr std::string_view CURRENT_VERSION = VERSION_PROGRAMA;

// What a verified manifest offers.
struct UpdateOffer {
    std::string version;
    std::optional<std::string> download_url;
    std::optional<std::string> sha256;
    std::optional<std::uint64_t> size;
};

namespace detail {
class UpdaterCore;
}

class Updater {
public:
    // `console` takes the updater's console lines and `log` its records for the log file (a failed
    // download, as one line), both from the worker threads too.
    Updater(UpdatePromptView& view, UpdaterSettings settings, ConsoleSink console, LogSink log);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Main thread: stores `nas_url` in UPDATE_URL, installs the hand-off's frame hook, starts the
    // check thread (detached: it never keeps the process alive) and returns at once. Throws
    // std::system_error when the thread cannot be started.
    void check_for_updates(const std::string& nas_url);

    // The prompt's button actions, on the main thread.
    void start_download();
    void cancel_update();

    const std::string& UPDATE_URL() const { return update_url_; }

private:
    friend class detail::UpdaterCore;
    friend struct UpdaterTestAccess;

    // Main thread, from the hand-off: builds the update prompt offering `offer`.
    void _show_update_prompt(const UpdateOffer& offer);
    void _set_status(const std::string& text);
    void _remove_prompt();
    void _end_program();
    // Waits until every check or download thread started so far has ended; false when `timeout`
    // passed first.
    bool _wait_idle(std::chrono::milliseconds timeout);

    UpdatePromptView& view_;
    std::shared_ptr<detail::UpdaterCore> core_;
    std::string update_url_;
    std::optional<UpdateOffer> offer_;  // the offer on the prompt
    bool prompt_shown_ = false;
    bool downloading_ = false;
    bool hook_installed_ = false;
};

}  // namespace quorvex::updater
