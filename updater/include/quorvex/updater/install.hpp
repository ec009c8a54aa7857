// Installing an update archive into a target folder so that a failure, or a kill at any moment,
// leaves the installation wholly old or wholly new. The archive is first extracted whole into a
// staging folder inside the target; a journal then records every file and folder of the switch and
// which way it is going (to the new files, or back to the old ones after a failure); each file that
// the switch replaces is kept in a backup folder before the new one is moved into its place. A
// switch that did not end is taken on in its recorded direction by the next run (the apply step,
// or the program's next start: finish_interrupted_update): a switch towards the new files is
// finished, or else undone; an undoing is finished.
//
// Owns the updater's work folder inside the target, UPDATE_WORK_FOLDER: "staging/", "backup/", the
// journal and a lock file that one process at a time holds while it works there. Never downloads,
// never starts programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvex/common/console.hpp"
#include "quorvex/common/durable_file.hpp"
#include "quorvex/updater/archive.hpp"

namespace quorvex::updater {

struct InstallError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Another process works in the target's work folder (an apply step that has not ended).
struct InstallBusy : InstallError {
    using InstallError::InstallError;
};

// How long the program's start waits for an apply step that still works in the target.
inline constexpr std::chrono::milliseconds INSTALL_LOCK_WAIT{30000};

// Throws InstallError unless `entries` (list_entries or verify_archive of an archive) can be
// installed into `target`: no entry lands on something of another kind (a file where a folder is,
// or a folder where a file or a symbolic link is), every folder that receives entries lies on the
// target's file system and can be written, and the work folder can be made.
void check_install(const std::vector<ArchiveEntry>& entries, const std::filesystem::path& target);

// What a recovery found and did.
enum class Recovery {
    nothing,      // no switch was left unfinished
    finished,     // an unfinished switch was completed: the installation is the new one, whole
    rolled_back,  // an unfinished switch could not be completed, or was being undone, and is undone:
                  // the installation is the old one, whole
};

// One process's work in the target's work folder, holding its lock while it lives.
class Installation {
public:
    // Takes the lock, making the work folder when it is missing (a lock file left as a symbolic link
    // is replaced: the link goes, never what it points to). Throws InstallError when it cannot,
    // InstallBusy when another process holds the lock for longer than `wait`.
    Installation(std::filesystem::path target, std::chrono::milliseconds wait);
    // Releases the lock. The work folder is removed when nothing is left in it but the lock.
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Finishes an earlier switch that the journal shows unfinished (deleting the archive at its
    // place, ARCHIVE_FILE_NAME in the target, whatever path the journal names), or rolls it back
    // when it cannot be finished; finishes an earlier roll-back; removes whatever an earlier run
    // left in the work folder. `why` receives the reason of a roll-back. Throws InstallError when
    // even the roll-back fails (the journal stays for the next recovery), and, having moved
    // nothing, when the journal is damaged: unreadable, or an item below something other than a
    // real folder in the target, staging/ or backup/ (a symbolic link, a file), a folder item that
    // is not a folder, a file item that is one or whose staged copy is not a regular file (a
    // symbolic link, a folder); the work folder then stays as it is.
    Recovery recover(std::string* why = nullptr);

    // Extracts `zip` (whose entries are `entries`, checked with check_install) into the staging
    // folder, writes the journal and moves every entry into place, keeping what it replaces. Throws
    // ArchiveError or InstallError; when the extraction failed the target is as it was, after a
    // failure of the switch itself the caller rolls back.
    void switch_to(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries);

    // Deletes the archive of the switch; a folder at its place stays. Throws InstallError.
    void delete_archive();

    // Keeps the switch: the kept files, the staging folder and the journal go. A failure is left
    // for the next recovery (the installation is the new one either way).
    void commit();

    // Undoes the switch for `reason` (recorded in the journal first, so that a recovery after a kill
    // goes on undoing and says why; a second call for the same switch keeps the first reason):
    // every kept file goes back to its place, every new file and folder goes. Without a switch in
    // progress it does nothing. Throws InstallError when a file cannot be put back (the journal
    // stays for the next recovery).
    void roll_back(std::string_view reason);

private:
    // One file or folder of a switch, below the target; `existed`: the target had one there.
    struct Item {
        std::filesystem::path path;
        bool folder = false;
        bool existed = false;
    };
    // A switch: its archive, and its items with every folder before what it holds.
    struct Plan {
        std::filesystem::path archive;
        std::vector<Item> items;
    };
    // Which way the switch is going; `switched` (every file in place) only in older journals.
    enum class Phase { switching, undoing, switched };
    struct Journal {
        Phase phase = Phase::switching;
        Plan plan;
        std::string reason;  // of an undoing
    };

    Plan plan_for(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries) const;
    void stage(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries) const;
    void write_journal(const Journal& journal) const;
    std::optional<Journal> read_journal() const;
    void check_places(const Plan& plan) const;
    void redo(const Plan& plan) const;
    void undo(const Plan& plan) const;
    void clear_work_folder() const;

    std::filesystem::path target_;
    std::filesystem::path work_;
    Fd lock_;                   // held (flock) while this lives; closed after the destructor's work
    std::optional<Plan> plan_;  // of the switch in progress
    std::string undo_reason_;   // why it is being undone (empty while it is not)
};

// Installation::recover, with what it did printed on `console` and written to `log` (nothing when
// there was nothing to do). Throws InstallError when even the roll-back fails.
void recover_and_report(Installation& installation, const ConsoleSink& console, const LogSink& log);

// The program's start: before anything else, finishes or rolls back an update switch that an apply
// step left unfinished in `target` (the working directory), waiting up to INSTALL_LOCK_WAIT for an
// apply step that still works there. Prints what it did on `console` and writes it to the log file
// in `target`; prints nothing when there was nothing to do, nor when no journal was left (what keeps
// the work folder from being used is said by the update that tries it). Never throws.
void finish_interrupted_update(const std::filesystem::path& target, const ConsoleSink& console);

}  // namespace quorvex::updater
