// Helpers of the updater's tests: temporary folders, files, ZIP archives made with libzip, the fake
// prompt view, a console that records lines, and running a program to its end.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "patience.hpp"
#include "quorvex/updater/prompt_view.hpp"
#include "quorvex/updater/updater.hpp"
#include "temp_dir.hpp"
#include "updater_test_access.hpp"

namespace quorvex::updater::test {

namespace fs = std::filesystem;

inline constexpr std::chrono::milliseconds PATIENCE = waiting::PATIENCE;  // only a hang waits this long

// A fresh folder below the system's temporary folder, removed with everything in it.
using TempDir = quorvex::test_support::TempDir;

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);
// Everything below `root`: each file (relative path -> bytes), each folder ("path/" -> nothing) and
// each symbolic link ("path" -> "-> its target").
std::map<std::string, std::string> snapshot(const fs::path& root);
bool wait_for_file(const fs::path& path, std::chrono::milliseconds timeout = PATIENCE);

struct ZipEntry {
    ZipEntry(std::string entry_name, std::string entry_content, std::optional<unsigned> mode = std::nullopt)
        : name(std::move(entry_name)), content(std::move(entry_content)), unix_mode(mode) {}
    std::string name;     // ending in "/": a folder entry
    std::string content;  // a symbolic link's target, for a link
    // The Unix mode stored in the archive: permission bits (of a regular file), or a whole mode with
    // its file type bits (S_IFLNK | 0777, S_IFCHR | 0644, ...).
    std::optional<unsigned> unix_mode;
};
// A ZIP archive of stored (uncompressed) entries, so that their bytes can be found and damaged.
std::string make_zip(const std::vector<ZipEntry>& entries);
// Flips one byte of `marker` (the content of a stored entry) inside `zip`.
std::string damage_entry(std::string zip, const std::string& marker);
// A valid archive of exactly `size` bytes (one stored entry padded to fit).
std::string zip_of_size(std::size_t size);

// Runs `argv` in `working_dir` with its standard output into `output` and waits for its end.
int run_program(const std::vector<std::string>& argv, const fs::path& working_dir, std::string& output);

// Starts `argv` in `working_dir` with its standard output into `output_file`; its process id.
int start_program(const std::vector<std::string>& argv, const fs::path& working_dir,
                  const fs::path& output_file);
// Waits for a started program's end: its exit status, or -(the signal) that ended it.
int wait_program(int pid);

// What the stand-in program (support/restart_target.cpp) wrote when it was started: its working
// directory, its own executable and its arguments, a line each; empty when it never ran.
struct Restart {
    std::string working_dir;
    std::string program;
    std::vector<std::string> arguments;
};
std::optional<Restart> wait_for_restart(const fs::path& working_dir,
                                        std::chrono::milliseconds timeout = PATIENCE);

// Makes `file` immutable (the file system refuses to rename, replace or remove it) or mutable
// again; false when this process or file system cannot.
bool set_immutable(const fs::path& file, bool immutable);

std::vector<std::string> lines_of(const std::string& text);

// Console lines and log records ("ERROR updater: ..."), recorded from any thread.
class ConsoleCapture {
public:
    ConsoleSink sink();
    LogSink log_sink();
    std::vector<std::string> lines() const;
    std::vector<std::string> log_records() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    std::vector<std::string> records_;
};

// The records of the log file `file` without their time ("ERROR updater: ..."); none when missing.
std::vector<std::string> log_file_records(const fs::path& file);

// The prompt as the overlay would hold it. Every call must come on the thread that made it.
class FakeView : public UpdatePromptView {
public:
    void install_frame_hook(std::function<void()> each_frame) override;
    void show_prompt(const UpdatePromptLayout& layout, const std::string& status_text,
                     std::function<void()> on_update_now, std::function<void()> on_later) override;
    void set_status_text(const std::string& text) override;
    void disable_buttons() override;
    void destroy_prompt() override;
    void end_program() override;

    void frame();             // one frame of the frame loop: the hand-off's hook
    void click_update_now();  // "Actualizar Ahora", when it can be clicked
    void click_later();       // "Más Tarde", when it can be clicked

    int hooks_installed = 0;
    const UpdatePromptLayout* layout = nullptr;
    bool prompt = false;   // update_panel exists
    bool buttons = false;  // both buttons enabled
    bool ended = false;    // end_program was asked
    int prompts_built = 0;
    std::vector<std::string> texts;  // every text txt_status showed, in order

private:
    void on_main_thread() const;
    std::thread::id main_ = std::this_thread::get_id();
    std::function<void()> hook_, on_update_now_, on_later_;
};

}  // namespace quorvex::updater::test
