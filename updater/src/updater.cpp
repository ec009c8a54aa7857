// The updater's check and download threads and its main-thread side (see updater.hpp).
//
// Index: core (state shared with the worker threads) - check thread - download thread - apply
// step start - Updater (main thread).
#include "quorvex/updater/updater.hpp"

#include <charconv>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "http_client.hpp"
#include "process.hpp"
#include "quorvex/updater/apply_step.hpp"
#include "quorvex/updater/archive.hpp"
#include "quorvex/updater/install.hpp"
#include "quorvex/updater/log_file.hpp"
#include "quorvex/updater/manifest.hpp"
#include "quorvex/updater/signing.hpp"
#include "quorvex/updater/texts.hpp"

namespace quorvex::updater {

namespace fs = std::filesystem;

namespace {

constexpr long HTTP_OK = 200;
constexpr std::size_t MAX_MANIFEST_BYTES = 1 << 20;
constexpr std::size_t MAX_SIGNATURE_BYTES = 4096;
constexpr std::size_t DOWNLOAD_CHUNK = 4096;
constexpr int PERCENT = 100;

constexpr fs::perms APPLY_STEP_PERMISSIONS = fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec;

std::uint64_t whole_number(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("el encabezado content-length no es un número entero: \"" + text + "\"");
    }
    return value;
}

}  // namespace

// ---- core -------------------------------------------------------------------------------------

namespace detail {

// What the worker threads share with the main thread. Worker threads read `settings_` (never
// changed after construction), print through `console_` and append to `handoff_`; `owner_` is read
// and written on the main thread only (by the calls the hand-off runs, and by ~Updater).
class UpdaterCore : public std::enable_shared_from_this<UpdaterCore> {
public:
    // Takes the settings and both sinks by value and moves them into const members, so the worker
    // threads read copies that no later call can change.
    UpdaterCore(UpdaterSettings settings, ConsoleSink console, LogSink log)
        : settings_(std::move(settings)), console_(std::move(console)), log_(std::move(log)) {}

private:
    friend class quorvex::updater::Updater;

    // Starts `body` on a detached thread that keeps this core alive while it runs.
    void start_worker(std::function<void()> body) {
        {
            // The count rises before the thread exists, so wait_idle cannot see zero in the gap
            // between this call and the thread starting.
            std::lock_guard guard(workers_lock_);
            ++workers_;
        }
        try {
            // The thread holds its own shared_ptr to the core, so the core outlives the Updater
            // while a check or download still runs; shared_from_this requires the core to be owned
            // by a shared_ptr, as the Updater constructor does with make_shared.
            std::thread([self = shared_from_this(), body = std::move(body)] {
                body();
                std::lock_guard guard(self->workers_lock_);
                --self->workers_;
                self->workers_done_.notify_all();
            }).detach();
        } catch (...) {
            // If the thread cannot be created, the count is undone so wait_idle does not wait for
            // a worker that never ran, and the error goes on to the caller.
            std::lock_guard guard(workers_lock_);
            --workers_;
            throw;
        }
    }

    // Returns true as soon as no worker thread runs, or false if `timeout` passes first.
    bool wait_idle(std::chrono::milliseconds timeout) {
        std::unique_lock guard(workers_lock_);
        return workers_done_.wait_for(guard, timeout, [this] { return workers_ == 0; });
    }

    // Hands `action` on the owner to the frame loop.
    void post_to_owner(std::function<void(Updater&)> action) {
        // The action runs later on the frame loop, not here; owner_ is checked when it runs, so
        // anything posted after ~Updater cleared it is dropped.
        handoff_.post([this, action = std::move(action)] {
            if (owner_ != nullptr) action(*owner_);
        });
    }
    void post_status(const std::string& text) {
        post_to_owner([text](Updater& updater) { updater._set_status(text); });
    }
    // Hands `text` for txt_status to the frame loop and waits until the frame loop has set it (or
    // dropped it, its owner gone), so that a stalled frame loop cannot shorten how long it shows.
    void post_status_and_wait(const std::string& text) {
        // The promise sits in a shared_ptr because the posted callable must be copyable and
        // std::promise is move-only.
        auto shown = std::make_shared<std::promise<void>>();
        std::future<void> set = shown->get_future();
        post_to_owner([text, shown = std::move(shown)](Updater& updater) {
            updater._set_status(text);
            shown->set_value();
        });
        set.wait();  // a dropped call destroys the promise, which ends the wait too
    }

    // An empty working_dir setting means the current directory at the moment of each call, not at
    // construction.
    fs::path working_dir() const {
        return settings_.working_dir.empty() ? fs::current_path() : fs::absolute(settings_.working_dir);
    }

    void _thread_check_update(const std::string& url);
    void verify_manifest_signature(const std::string& url, const std::string& manifest,
                                   const HttpTimeouts& timeouts) const;
    void _thread_download_and_apply(const UpdateOffer& offer);
    void download_archive(const std::string& url, const fs::path& zip_path, std::uint64_t signed_size);
    void _create_and_run_apply_script(const fs::path& zip_path);

    const UpdaterSettings settings_;
    const ConsoleSink console_;
    const LogSink log_;
    FrameHandoff handoff_;
    // Written only on the main thread: set by the Updater constructor, cleared by its destructor,
    // and read by posted actions that also run there.
    Updater* owner_ = nullptr;

    std::mutex workers_lock_;
    std::condition_variable workers_done_;
    // Number of worker threads started and not yet finished, guarded by workers_lock_.
    int workers_ = 0;
};

// ---- check thread -----------------------------------------------------------------------------

void UpdaterCore::_thread_check_update(const std::string& url) {
    // Each wait for data has its time-out, and the whole check (manifest and signature) a deadline:
    // a server that trickles its answer cannot keep the check alive.
    const HttpTimeouts timeouts{settings_.check_timeout, settings_.check_timeout,
                                std::chrono::steady_clock::now() + settings_.check_deadline};
    try {
        const HttpResponse answer = http_get(url, timeouts, MAX_MANIFEST_BYTES);
        // A non-200 answer, a missing or empty version, or a version no newer than CURRENT_VERSION
        // all end the check without printing anything.
        if (answer.status != HTTP_OK) {
            return;
        }
        const Manifest manifest = parse_manifest(answer.body);
        if (!manifest.version || manifest.version->empty() ||
            !is_newer_version(*manifest.version, CURRENT_VERSION)) {
            return;
        }
        // Without a configured key no offer is made, because the manifest could not be verified.
        if (settings_.public_key.empty()) {
            console_(texts::no_release_key(*manifest.version));
            return;
        }
        // Throws on any signature failure, which reaches the catch blocks below, so no offer is
        // posted.
        verify_manifest_signature(url, answer.body, timeouts);
        console_(texts::new_version_found(*manifest.version));
        UpdateOffer offer{*manifest.version, manifest.url, manifest.sha256, manifest.size};
        // The offer is copied into the action because it runs later on the main thread, after this
        // thread's locals are gone.
        post_to_owner([offer](Updater& updater) { updater._show_update_prompt(offer); });
    } catch (const HttpDeadlineError&) {
        // Caught ahead of the general handler so that a timed-out check reports the deadline and
        // the URL instead of e.what().
        console_(texts::check_failed("la comprobación no terminó en " +
                                     seconds_text(settings_.check_deadline) + " (" + url + ")"));
    } catch (const std::exception& e) {
        console_(texts::check_failed(e.what()));
    }
}

// The manifest counts only with a valid detached signature of its exact bytes, published beside it.
void UpdaterCore::verify_manifest_signature(const std::string& url, const std::string& manifest,
                                            const HttpTimeouts& timeouts) const {
    // The signature fetch reuses the same timeouts, so it shares the deadline already partly spent
    // on the manifest.
    const std::string signature_url = url + std::string(SIGNATURE_SUFFIX);
    const HttpResponse signature = http_get(signature_url, timeouts, MAX_SIGNATURE_BYTES);
    if (signature.status != HTTP_OK) {
        throw std::runtime_error("no se encontró la firma del manifiesto (" + signature_url + ": estado " +
                                 std::to_string(signature.status) + ")");
    }
    // Every case except mismatch returns or throws; mismatch breaks out to the final throw, which
    // also covers any value the switch does not list.
    switch (verify_detached(manifest, signature.body, settings_.public_key)) {
        case SignatureCheck::valid:
            return;
        case SignatureCheck::malformed_key:
            throw std::runtime_error("la clave pública configurada no son 64 dígitos hexadecimales");
        case SignatureCheck::malformed_signature:
            throw std::runtime_error("la firma del manifiesto no son 128 dígitos hexadecimales");
        case SignatureCheck::mismatch:
            break;
    }
    throw std::runtime_error("la firma del manifiesto no es válida para la clave pública configurada");
}

// ---- download thread --------------------------------------------------------------------------

void UpdaterCore::_thread_download_and_apply(const UpdateOffer& offer) {
    try {
        // The archive always has the same name in the working directory and is truncated by each
        // new download.
        const fs::path zip_path = working_dir() / ARCHIVE_FILE_NAME;
        if (!offer.download_url) {
            throw std::runtime_error("el manifiesto no indica la dirección del archivo (\"url\")");
        }
        // Both values come from the signed manifest; they are what ties the downloaded bytes to
        // the signature.
        if (!offer.sha256 || !offer.size) {
            throw std::runtime_error("el manifiesto firmado no indica \"sha256\" y \"size\" del archivo");
        }
        download_archive(*offer.download_url, zip_path, *offer.size);

        // download_archive only caps the length, so a body shorter than the signed size still
        // needs this exact check.
        const std::uint64_t size = fs::file_size(zip_path);
        if (size != *offer.size) {
            throw std::runtime_error("el archivo descargado mide " + std::to_string(size) +
                                     " bytes y el manifiesto firmado indica " + std::to_string(*offer.size));
        }
        // An exact string comparison: the manifest's hex must match sha256_file_hex's output
        // character for character, letter case included.
        if (sha256_file_hex(zip_path) != *offer.sha256) {
            throw std::runtime_error(
                "la suma SHA-256 del archivo descargado no coincide con la del manifiesto firmado");
        }
        // Everything that can be checked before the program ends: the archive whole, and its
        // entries against the installation.
        check_install(verify_archive(zip_path), working_dir());

        post_status(std::string(texts::INSTALLING));
        _create_and_run_apply_script(zip_path);
    } catch (const std::exception& e) {
        // A partial or refused archive is of no use, and may fill what is left of the disk.
        std::error_code ignored;
        // The archive path is recomputed here because zip_path is scoped to the try block.
        fs::remove(working_dir() / ARCHIVE_FILE_NAME, ignored);
        report_line(console_, log_, LogLevel::error, texts::update_failed_line(e.what()));
        // The error shows for its whole time from the frame that draws it.
        post_status_and_wait(texts::update_failed(e.what()));
        // Sleeping on this thread keeps it counted in workers_, so wait_idle does not report idle
        // while the error is still on screen.
        std::this_thread::sleep_for(settings_.error_shown_for);
        // Only after the error has been shown is the prompt taken down.
        post_to_owner([](Updater& updater) { updater._remove_prompt(); });
    }
}

// Streams the answer into `zip_path` in chunks of 4096 bytes with a progress text after each, or,
// without a content-length, writes the whole body at once. Never takes more than `signed_size`
// bytes.
void UpdaterCore::download_archive(const std::string& url, const fs::path& zip_path,
                                   std::uint64_t signed_size) {
    std::ofstream file;
    std::optional<std::uint64_t> total;
    // The two counts differ by whatever sits in `chunk`; only `taken` is checked against the
    // signed size.
    std::uint64_t taken = 0;     // bytes taken from the network
    std::uint64_t received = 0;  // bytes written in whole chunks
    std::string chunk;
    std::string whole_body;

    // Throws on the first failed write, so a full disk stops the transfer instead of producing a
    // short file.
    auto write = [&](std::string_view bytes) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw std::runtime_error("no se pudo escribir " + zip_path.string());
    };
    auto write_chunk = [&] {
        write(chunk);
        received += chunk.size();
        chunk.clear();
        // Skipping a content-length of 0 avoids a division by zero. Example: total 10000 and two
        // chunks written gives received 8192, so 100 * 8192 / 10000 = 81 percent.
        if (*total > 0) {
            post_status(texts::download_progress(static_cast<int>(PERCENT * received / *total)));
        }
    };

    HttpHandlers handlers;
    handlers.on_head = [&](const HttpHead& head) {
        // Throwing here, before the file is opened, leaves any existing archive untouched when the
        // server answers with an error.
        if (head.status != HTTP_OK) {
            throw std::runtime_error("el servidor respondió con el estado " + std::to_string(head.status) +
                                     " (" + url + ")");
        }
        // With no content-length, `total` stays empty and the body is collected in memory, to be
        // written once the transfer ends.
        if (head.content_length) {
            total = whole_number(*head.content_length);
        }
        file.open(zip_path, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("no se pudo escribir " + zip_path.string());
    };
    handlers.on_body = [&](std::string_view bytes) {
        taken += bytes.size();
        // `taken` is counted before anything is stored, so the bytes that push past the signed
        // size are never written.
        if (taken > signed_size) {
            throw std::runtime_error(
                "el archivo descargado supera el tamaño indicado en el manifiesto firmado (" +
                std::to_string(signed_size) + " bytes)");
        }
        if (!total) {
            whole_body.append(bytes);
            return;
        }
        // Fills `chunk` to exactly 4096 bytes before each write. Example: with 1000 bytes already
        // in chunk and 5000 arriving, 3096 complete and write the chunk, then the other 1904 start
        // the next.
        while (!bytes.empty()) {
            const std::size_t take = std::min(DOWNLOAD_CHUNK - chunk.size(), bytes.size());
            chunk.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (chunk.size() == DOWNLOAD_CHUNK) write_chunk();
        }
    };
    // The download has no overall deadline; a transfer that stays below the lowest rate for the
    // rate window ends it instead.
    const HttpTimeouts timeouts{
        settings_.download_timeout, settings_.download_timeout, std::nullopt,
        LowSpeedLimit{settings_.download_lowest_rate, settings_.download_rate_window}};
    detail::http_transfer(url, timeouts, handlers);

    if (total) {
        // Writes the final partial chunk, so the last progress text reaches 100 percent when the
        // body matches its content-length.
        if (!chunk.empty()) write_chunk();
    } else {
        write(whole_body);
    }
    // Closing flushes buffered bytes, and that flush can fail too, hence the check after it.
    file.close();
    if (!file) throw std::runtime_error("no se pudo escribir " + zip_path.string());
}

// ---- apply step start -------------------------------------------------------------------------

void UpdaterCore::_create_and_run_apply_script(const fs::path& zip_path) {
    const fs::path work = working_dir();
    const fs::path step = work / APPLY_STEP_STEM;
    // The program is copied under a temporary name and renamed into place, so `step` never exists
    // half-written.
    const fs::path written = work / (std::string(APPLY_STEP_STEM) + ".tmp");
    // With no apply_program set, the one used is the file named APPLY_PROGRAM_NAME beside the
    // running program.
    const fs::path program = settings_.apply_program.empty()
                                 ? running_program().parent_path() / APPLY_PROGRAM_NAME
                                 : settings_.apply_program;
    std::error_code error;
    fs::copy_file(program, written, fs::copy_options::overwrite_existing, error);
    // Each step runs only if the ones before it succeeded; the first error skips the rest and is
    // reported below.
    if (!error) fs::permissions(written, APPLY_STEP_PERMISSIONS, error);
    if (!error) fs::rename(written, step, error);
    if (error) {
        std::error_code ignored;
        fs::remove(written, ignored);
        throw std::runtime_error("no se pudo escribir el paso de instalación " + step.string() + " desde " +
                                 program.string() + ": " + error.message());
    }
    const fs::path executable = settings_.executable.empty() ? running_program() : settings_.executable;
    const ApplyStepPaths paths{zip_path.string(), work.string(), executable.string(),
                               settings_.main_script.empty() ? executable.string() : settings_.main_script};
    try {
        // If the start fails, the copied step is removed and the error goes on to
        // _thread_download_and_apply, which also removes the archive and shows the failure.
        start_detached(apply_step_command(step, paths, settings_.apply_wait), work);
    } catch (...) {
        std::error_code ignored;
        fs::remove(step, ignored);
        throw;
    }
    // The program is asked to end only after the apply step has started.
    post_to_owner([](Updater& updater) { updater._end_program(); });
}

}  // namespace detail

// ---- Updater (main thread) ---------------------------------------------------------------------

Updater::Updater(UpdatePromptView& view, UpdaterSettings settings, ConsoleSink console, LogSink log)
    : view_(view),
      core_(std::make_shared<detail::UpdaterCore>(std::move(settings), std::move(console), std::move(log))) {
    // Lets posted actions reach this Updater; only main-thread code reads or writes it.
    core_->owner_ = this;
}

// Worker threads may still be running and keep the core alive; clearing owner_ and closing the
// hand-off means anything they post later never reaches this destroyed object.
Updater::~Updater() {
    core_->owner_ = nullptr;
    core_->handoff_.close();
}

// The frame hook is installed only on the first call; later calls start another check thread.
void Updater::check_for_updates(const std::string& nas_url) {
    update_url_ = nas_url;
    if (!hook_installed_) {
        std::weak_ptr<detail::UpdaterCore> weak = core_;
        // The hook holds only a weak_ptr, so it does not keep the core alive; once the core is
        // gone it does nothing.
        view_.install_frame_hook([weak] {
            if (auto core = weak.lock()) core->handoff_.run_pending();
        });
        hook_installed_ = true;
    }
    // The raw pointer stays valid for the thread's run because start_worker's thread holds a
    // shared_ptr to the same core.
    core_->start_worker([core = core_.get(), url = nas_url] { core->_thread_check_update(url); });
}

void Updater::_show_update_prompt(const UpdateOffer& offer) {
    // A newer offer replaces an open prompt, and clearing downloading_ lets the new one start its
    // own download.
    if (prompt_shown_) {
        view_.destroy_prompt();
    }
    offer_ = offer;
    prompt_shown_ = true;
    downloading_ = false;
    view_.show_prompt(
        UPDATE_PROMPT, texts::update_available(offer.version), [this] { start_download(); },
        [this] { cancel_update(); });
}

void Updater::start_download() {
    // Ignores repeated clicks, and clicks arriving after the prompt has been removed or while a
    // download already runs.
    if (!prompt_shown_ || downloading_ || !offer_) {
        return;
    }
    downloading_ = true;
    view_.disable_buttons();
    view_.set_status_text(texts::download_progress(0));
    try {
        core_->start_worker(
            [core = core_.get(), offer = *offer_] { core->_thread_download_and_apply(offer); });
    } catch (const std::exception& e) {
        report_line(core_->console_, core_->log_, LogLevel::error, texts::update_failed_line(e.what()));
        _remove_prompt();
    }
}

void Updater::cancel_update() { _remove_prompt(); }

void Updater::_set_status(const std::string& text) {
    // Status texts that arrive after the prompt is gone are dropped.
    if (prompt_shown_) view_.set_status_text(text);
}

// Can be called any number of times; it resets the state even when no prompt is shown.
void Updater::_remove_prompt() {
    if (prompt_shown_) view_.destroy_prompt();
    prompt_shown_ = false;
    downloading_ = false;
    offer_.reset();
}

void Updater::_end_program() { view_.end_program(); }

// Lets the caller wait, up to `timeout`, for the check and download threads to finish.
bool Updater::_wait_idle(std::chrono::milliseconds timeout) { return core_->wait_idle(timeout); }

}  // namespace quorvex::updater
