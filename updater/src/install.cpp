// The recoverable switch of an installation to the files of an update archive (see install.hpp).
//
// The work folder's journal says which way a switch is going:
//   no journal   the target is wholly old or wholly new (a staging or backup folder may be left:
//                it goes);
//   "switching"  towards the new files: every entry is staged and files may be moving;
//   "undoing"    back to the old files, after a failure (its reason is in the journal).
// Each file's state is where its copies are, and every step changes it by one rename:
//   staged copy, no kept copy   the old file (or none) in its place: not switched;
//   staged copy and kept copy   nothing in its place: between the two renames;
//   kept copy, no staged copy   the new file in its place: switched.
// (A file the target lacked has no kept copy: staged, or in its place.) Switching moves the old file
// to backup/ and the staged one into its place; undoing moves the new file back to staging/ and the
// kept one into its place. So every step can be repeated after a kill, in either direction, and a
// recovery that is itself killed is run again and finishes the direction that the journal records.
// The journal goes before the work folder's contents: while it exists, everything it needs is there.
// A recovery trusts nothing of the journal that leads outside the target: the archive it deletes is
// the one at its known place, and it moves nothing unless every folder on the way to each item, in
// the target and in the work folder, is a real folder (no symbolic link, no file), and every staged
// copy a regular file.
//
// Index: paths and file helpers - checks against the target - the lock - staging - the journal -
// switching forward and back - Installation - recovery at start.
#include "quorvex/updater/install.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "quorvex/updater/log_file.hpp"
#include "quorvex/updater/texts.hpp"

namespace quorvex::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view STAGING_FOLDER = "staging";
constexpr std::string_view BACKUP_FOLDER = "backup";
constexpr std::string_view JOURNAL_FILE = "journal";
constexpr std::string_view JOURNAL_TEMP_FILE = "journal.tmp";
constexpr const char* LOCK_FILE = "lock";
constexpr std::string_view JOURNAL_MAGIC = "quorvex-update-journal 2";
// The first journal had no reason field and ended a switch with "switched" before clearing.
constexpr std::string_view JOURNAL_MAGIC_1 = "quorvex-update-journal 1";
constexpr std::string_view PHASE_SWITCHING = "switching";
constexpr std::string_view PHASE_UNDOING = "undoing";
constexpr std::string_view PHASE_SWITCHED = "switched";
constexpr char ITEM_FOLDER = 'D';
constexpr char ITEM_FILE = 'F';
constexpr std::chrono::milliseconds LOCK_POLL{50};
constexpr mode_t WORK_FILE_MODE = 0644;

// ---- paths and file helpers --------------------------------------------------------------------

[[noreturn]] void fail(const std::string& what, const fs::path& path, const std::error_code& error) {
    throw InstallError(what + " " + path.string() + ": " + error.message());
}

[[noreturn]] void fail_errno(const std::string& what, const fs::path& path) {
    fail(what, path, std::error_code(errno, std::generic_category()));
}

// A journal that records no switch that can be taken on, and why (when more can be said).
InstallError damaged_journal(const fs::path& journal, std::string_view why = {}) {
    std::string what = journal.string() + " está dañado";
    if (!why.empty()) what += ": " + std::string(why);
    return InstallError(what);
}

// Anything at all at `path`, a dangling symbolic link too.
bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

bool is_folder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

void rename_or_fail(const fs::path& from, const fs::path& to, const char* what) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) fail(what, to, error);
}

// Adds every folder on the way to `path` (each of its parents) to `folders`, where parents sort
// before what they hold.
void add_folders_on_the_way(const fs::path& path, std::set<fs::path>& folders) {
    for (fs::path up = path.parent_path(); !up.empty(); up = up.parent_path()) folders.insert(up);
}

// Every folder the entries need: the folder entries and the folders on the way to every entry.
std::set<fs::path> folders_of(const std::vector<ArchiveEntry>& entries) {
    std::set<fs::path> folders;
    for (const ArchiveEntry& entry : entries) {
        if (entry.folder) folders.insert(entry.path);
        add_folders_on_the_way(entry.path, folders);
    }
    return folders;
}

// ---- checks against the target -----------------------------------------------------------------

// Why an update may not use what is at `place` as a `kind` (a folder: make or move nothing below
// it; a regular file: move it into the installation): it is a symbolic link, or something else;
// nothing when it is of that kind or missing.
std::optional<std::string> not_a(fs::file_type kind, const fs::path& place) {
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(place, ignored);
    if (!fs::exists(status) || status.type() == kind) return std::nullopt;
    const bool folder = kind == fs::file_type::directory;
    if (fs::is_symlink(status)) {
        return place.string() + " es un enlace simbólico: la actualización no " +
               (folder ? "escribe a través de él" : "instala enlaces");
    }
    return place.string() + (folder ? " existe y no es una carpeta" : " no es un archivo normal");
}

std::optional<std::string> not_a_folder(const fs::path& place) {
    return not_a(fs::file_type::directory, place);
}

// Why nothing may be made or moved below `root` / one of `folders`: the first of them, parents
// first, that is a symbolic link or something other than a folder. One that is missing is made as
// a real folder when needed, and so is all below it.
std::optional<std::string> first_not_a_folder(const fs::path& root, const std::set<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        if (auto why = not_a_folder(root / folder)) return why;
    }
    return std::nullopt;
}

// True when this process may create and replace entries in `folder`.
bool writable(const fs::path& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The nearest of `path` and its parents that exists (`target` at the latest).
fs::path existing_ancestor(const fs::path& target, fs::path relative) {
    while (!relative.empty() && !present(target / relative)) relative = relative.parent_path();
    return target / relative;
}

}  // namespace

// ---- checks against the target (public) --------------------------------------------------------

void check_install(const std::vector<ArchiveEntry>& entries, const fs::path& target) {
    struct stat target_stat {};
    if (::stat(target.c_str(), &target_stat) != 0)
        fail_errno("no se puede usar la carpeta de destino", target);
    if (!S_ISDIR(target_stat.st_mode)) throw InstallError(target.string() + " no es una carpeta");
    const fs::path work = target / UPDATE_WORK_FOLDER;
    if (present(work) && !is_folder(work)) {
        throw InstallError(work.string() +
                           " existe y no es una carpeta: no hay dónde preparar la actualización");
    }
    if (!writable(target) || (present(work) && !writable(work))) {
        throw InstallError("no se puede escribir en " + target.string());
    }

    const std::set<fs::path> folders = folders_of(entries);
    if (const auto why = first_not_a_folder(target, folders)) throw InstallError(*why);
    for (const fs::path& folder : folders) {
        const fs::path place = target / folder;
        struct stat folder_stat {};
        if (::lstat(place.c_str(), &folder_stat) == 0 && folder_stat.st_dev != target_stat.st_dev) {
            throw InstallError(place.string() + " está en otro sistema de archivos que " + target.string());
        }
    }
    std::set<fs::path> receiving;  // the existing folders in which entries are made or replaced
    for (const ArchiveEntry& entry : entries) {
        const fs::path place = target / entry.path;
        if (!entry.folder && is_folder(place))
            throw InstallError(place.string() + " existe y es una carpeta");
        receiving.insert(existing_ancestor(target, entry.path.parent_path()));
    }
    for (const fs::path& folder : receiving) {
        if (!writable(folder)) throw InstallError("no se puede escribir en " + folder.string());
    }
}

// ---- the lock ----------------------------------------------------------------------------------

namespace {

// A lock file left as a symbolic link is never opened: the link goes (which touches nothing that it
// points to), under a lock of the work folder `folder` itself, so that a lock file that another
// process has made meanwhile in its place stays.
void remove_linked_lock(const Fd& folder, const fs::path& lock) {
    struct stat lock_stat {};
    if (::flock(folder.get(), LOCK_EX) != 0 ||
        (::fstatat(folder.get(), LOCK_FILE, &lock_stat, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(lock_stat.st_mode) && ::unlinkat(folder.get(), LOCK_FILE, 0) != 0)) {
        fail_errno("no se pudo preparar la carpeta de la actualización", lock);
    }
}

}  // namespace

Installation::Installation(fs::path target, std::chrono::milliseconds wait)
    : target_(std::move(target)), work_(target_ / UPDATE_WORK_FOLDER) {
    const fs::path lock = work_ / LOCK_FILE;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // The work folder, a real one (never a link), and the lock inside it, never through a link.
        // A holder that leaves meanwhile removes the folder: it is made again.
        std::error_code error;
        fs::create_directory(work_, error);
        const Fd folder(::open(work_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) {
            const int why = errno == ELOOP ? ENOTDIR : errno;  // ELOOP: a link in its place
            if (why == ENOENT && (!error || error == std::errc::file_exists)) continue;
            fail("no se pudo preparar la carpeta de la actualización", work_,
                 error ? error : std::error_code(why, std::generic_category()));
        }
        Fd held(::openat(folder.get(), LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, WORK_FILE_MODE));
        if (held.get() < 0 && errno == ENOENT) continue;
        if (held.get() < 0 && errno == ELOOP) {
            remove_linked_lock(folder, lock);
            continue;
        }
        if (held.get() < 0) fail_errno("no se pudo preparar la carpeta de la actualización", lock);
        if (::flock(held.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat lock_stat {};
            if (::fstat(held.get(), &lock_stat) == 0 && lock_stat.st_nlink > 0) {
                lock_ = std::move(held);
                return;
            }
            continue;  // the holder removed the work folder on leaving: make it again
        }
        if (errno != EWOULDBLOCK) fail_errno("no se pudo bloquear", lock);
        if (std::chrono::steady_clock::now() >= deadline) {
            throw InstallBusy("otra instalación de una actualización sigue en curso en " + target_.string());
        }
        std::this_thread::sleep_for(LOCK_POLL);
    }
}

Installation::~Installation() {
    // While the lock is held, nobody else works here: the work folder can go when only the lock is
    // left in it. A process waiting for the lock sees it unlinked and makes the folder again.
    std::error_code error;
    bool only_the_lock = true;
    for (auto it = fs::directory_iterator(work_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (it->path().filename() != LOCK_FILE) only_the_lock = false;
    }
    if (!error && only_the_lock) {
        fs::remove(work_ / LOCK_FILE, error);
        fs::remove(work_, error);
    }
}

// ---- staging -----------------------------------------------------------------------------------

Installation::Plan Installation::plan_for(const fs::path& zip,
                                          const std::vector<ArchiveEntry>& entries) const {
    Plan plan;
    plan.archive = fs::absolute(zip);
    for (const fs::path& folder : folders_of(entries))
        plan.items.push_back({folder, true, is_folder(target_ / folder)});
    std::set<fs::path> files;
    for (const ArchiveEntry& entry : entries) {
        if (!entry.folder) files.insert(entry.path);
    }
    for (const fs::path& file : files) plan.items.push_back({file, false, present(target_ / file)});
    return plan;
}

void Installation::stage(const fs::path& zip, const std::vector<ArchiveEntry>& entries) const {
    const fs::path staging = work_ / STAGING_FOLDER;
    std::error_code error;
    fs::remove_all(staging, error);
    fs::create_directory(staging, error);
    if (error) fail("no se pudo crear la carpeta de preparación", staging, error);
    for (const fs::path& folder : folders_of(entries)) {
        fs::create_directories(staging / folder, error);
        if (error) fail("no se pudo crear la carpeta", staging / folder, error);
    }
    for_each_file(zip, [&](const ArchiveEntry& entry, const EntryReader& read) {
        const fs::path staged = staging / entry.path;
        {
            std::ofstream out(staged, std::ios::binary | std::ios::trunc);
            if (!out) throw InstallError("no se pudo escribir " + staged.string());
            read([&](std::string_view bytes) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            });
            out.close();
            if (!out) throw InstallError("no se pudo escribir " + staged.string());
        }
        // Without a stored mode a file keeps whether the one it replaces could be run.
        bool executable = false;
        if (entry.executable) {
            executable = *entry.executable;
        } else {
            const fs::file_status replaced = fs::status(target_ / entry.path, error);
            executable = !error && fs::is_regular_file(replaced) &&
                         (replaced.permissions() & fs::perms::owner_exec) != fs::perms::none;
        }
        fs::permissions(staged, executable ? EXECUTABLE_FILE_PERMISSIONS : PLAIN_FILE_PERMISSIONS, error);
        if (error) fail("no se pudieron ajustar los permisos de", staged, error);
    });
}

// ---- the journal -------------------------------------------------------------------------------
//
// Fields end with a NUL byte (paths may hold any other byte): the magic line, the phase, the
// archive's path, the reason of an undoing (empty while switching), then one field per item: its
// kind (D or F), 1 or 0 for "existed", its path. The archive's path is written as it was given; a
// recovery never uses it and takes the archive at its known place, ARCHIVE_FILE_NAME in the target.

void Installation::write_journal(const Journal& journal) const {
    std::string bytes;
    auto field = [&](std::string_view text) {
        bytes += text;
        bytes += '\0';
    };
    field(JOURNAL_MAGIC);
    field(journal.phase == Phase::undoing ? PHASE_UNDOING : PHASE_SWITCHING);
    field(journal.plan.archive.string());
    field(journal.reason);
    for (const Item& item : journal.plan.items) {
        bytes += item.folder ? ITEM_FOLDER : ITEM_FILE;
        bytes += item.existed ? '1' : '0';
        field(item.path.string());
    }
    const auto failure = write_durably(
        {.file = work_ / JOURNAL_FILE, .temporary = work_ / JOURNAL_TEMP_FILE, .mode = WORK_FILE_MODE},
        bytes);
    if (failure) fail("no se pudo escribir", failure->path, {failure->error, std::generic_category()});
}

std::optional<Installation::Journal> Installation::read_journal() const {
    const fs::path file = work_ / JOURNAL_FILE;
    if (!present(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InstallError("no se pudo leer " + file.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string_view> fields;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) throw InstallError(file.string() + " está incompleto");
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    auto damaged = [&] { return damaged_journal(file); };
    if (fields.empty() || (fields[0] != JOURNAL_MAGIC && fields[0] != JOURNAL_MAGIC_1)) throw damaged();
    const bool with_reason = fields[0] == JOURNAL_MAGIC;
    const std::size_t first_item = with_reason ? 4 : 3;
    if (fields.size() < first_item) throw damaged();
    Journal journal;
    if (fields[1] == PHASE_SWITCHING) {
        journal.phase = Phase::switching;
    } else if (fields[1] == PHASE_UNDOING && with_reason) {
        journal.phase = Phase::undoing;
    } else if (fields[1] == PHASE_SWITCHED && !with_reason) {
        journal.phase = Phase::switched;
    } else {
        throw damaged();
    }
    journal.plan.archive = fs::absolute(target_ / ARCHIVE_FILE_NAME);
    if (with_reason) journal.reason = std::string(fields[3]);
    for (std::size_t i = first_item; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field.size() < 3 || (field[0] != ITEM_FOLDER && field[0] != ITEM_FILE) ||
            (field[1] != '0' && field[1] != '1')) {
            throw damaged();
        }
        const fs::path path(std::string(field.substr(2)));
        // Only paths that stay inside the target, as every stored path of an archive does.
        if (safe_entry_path(path.string()) != path) throw damaged();
        journal.plan.items.push_back({path, field[0] == ITEM_FOLDER, field[1] == '1'});
    }
    return journal;
}

// Every item that the journal names is reached, in the target, in staging/ and in backup/, through
// real folders only; a folder item is a folder or missing, a file item anything but a folder (a
// link there is replaced, never followed), and its staged copy, which is moved into the
// installation as it is, a regular file or missing. check_install saw to all of this before the
// switch began, the staging made only regular files, and a switch moves nothing but files at the
// items' own places: a journal that fails it records no switch of the updater's, and nothing may
// move by it.
void Installation::check_places(const Plan& plan) const {
    auto refuse = [&](const std::string& why) { return damaged_journal(work_ / JOURNAL_FILE, why); };
    const fs::path staging = work_ / STAGING_FOLDER;
    const fs::path backup = work_ / BACKUP_FOLDER;
    if (const auto why = first_not_a_folder(work_, {STAGING_FOLDER, BACKUP_FOLDER})) throw refuse(*why);
    std::set<fs::path> on_the_way;
    for (const Item& item : plan.items) add_folders_on_the_way(item.path, on_the_way);
    for (const fs::path& root : {target_, staging, backup}) {
        if (const auto why = first_not_a_folder(root, on_the_way)) throw refuse(*why);
    }
    for (const Item& item : plan.items) {
        const fs::path place = target_ / item.path;
        if (item.folder) {
            if (const auto why = not_a_folder(place)) throw refuse(*why);
        } else if (is_folder(place)) {
            throw refuse(place.string() + " existe y es una carpeta");
        } else if (const auto why = not_a(fs::file_type::regular, staging / item.path)) {
            throw refuse(*why);
        }
    }
}

// ---- switching forward and back ----------------------------------------------------------------

// Moves every staged entry into place (folders first), keeping each file it replaces in backup/.
// A file no longer staged is in place already.
void Installation::redo(const Plan& plan) const {
    const fs::path staging = work_ / STAGING_FOLDER;
    const fs::path backup = work_ / BACKUP_FOLDER;
    for (const Item& item : plan.items) {
        const fs::path place = target_ / item.path;
        std::error_code error;
        if (item.folder) {
            if (is_folder(place)) continue;
            fs::create_directory(place, error);
            if (!error) fs::permissions(place, FOLDER_PERMISSIONS, error);
            if (error) fail("no se pudo crear la carpeta", place, error);
            continue;
        }
        const fs::path staged = staging / item.path;
        if (!present(staged)) continue;
        const fs::path kept = backup / item.path;
        if (item.existed && !present(kept) && present(place)) {
            fs::create_directories(kept.parent_path(), error);
            if (error) fail("no se pudo guardar una copia de", place, error);
            rename_or_fail(place, kept, "no se pudo guardar una copia de");
        }
        rename_or_fail(staged, place, "no se pudo reemplazar");
    }
}

// The mirror of redo, the last item first: each new file goes back to staging/ and the kept one
// into its place; then every folder the switch made goes, once empty. A file that the target had
// and that has no kept copy never left its place.
void Installation::undo(const Plan& plan) const {
    const fs::path staging = work_ / STAGING_FOLDER;
    const fs::path backup = work_ / BACKUP_FOLDER;
    for (auto it = plan.items.rbegin(); it != plan.items.rend(); ++it) {
        const Item& item = *it;
        const fs::path place = target_ / item.path;
        std::error_code error;
        if (item.folder) {
            if (!item.existed) fs::remove(place, error);  // only when empty: never what it held before
            continue;
        }
        const fs::path staged = staging / item.path;
        const fs::path kept = backup / item.path;
        if (item.existed && !present(kept)) continue;
        if (present(place) && !present(staged)) {
            fs::create_directories(staged.parent_path(), error);
            if (error) fail("no se pudo retirar", place, error);
            rename_or_fail(place, staged, "no se pudo retirar");
        }
        if (item.existed) rename_or_fail(kept, place, "no se pudo restaurar");
    }
}

// Everything but the lock; the journal first, so that while it exists every copy it counts on is
// still there. Throws InstallError when the journal stays; what cannot be removed after it is left
// for the next recovery (the installation is whole without it).
void Installation::clear_work_folder() const {
    std::error_code error;
    fs::remove(work_ / JOURNAL_FILE, error);
    if (error) fail("no se pudo borrar", work_ / JOURNAL_FILE, error);
    fs::remove(work_ / JOURNAL_TEMP_FILE, error);
    for (std::string_view folder : {STAGING_FOLDER, BACKUP_FOLDER}) fs::remove_all(work_ / folder, error);
}

// ---- Installation ------------------------------------------------------------------------------

Recovery Installation::recover(std::string* why) {
    auto journal = read_journal();
    if (!journal) {
        clear_work_folder();
        return Recovery::nothing;
    }
    check_places(journal->plan);  // before plan_: a roll-back then leaves the work folder as it is
    plan_ = std::move(journal->plan);
    switch (journal->phase) {
        case Phase::switched:
            break;
        case Phase::undoing:
            if (why != nullptr) *why = journal->reason;
            roll_back(journal->reason);
            return Recovery::rolled_back;
        case Phase::switching:
            try {
                redo(*plan_);
                delete_archive();
            } catch (const std::exception& e) {
                if (why != nullptr) *why = e.what();
                roll_back(e.what());
                return Recovery::rolled_back;
            }
            break;
    }
    commit();
    return Recovery::finished;
}

void Installation::switch_to(const fs::path& zip, const std::vector<ArchiveEntry>& entries) {
    if (present(work_ / JOURNAL_FILE))
        throw InstallError("queda una actualización a medias en " + target_.string());
    Plan plan = plan_for(zip, entries);
    try {
        stage(zip, entries);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(work_ / STAGING_FOLDER, ignored);
        throw;
    }
    plan_ = std::move(plan);
    write_journal({Phase::switching, *plan_, {}});
    redo(*plan_);
}

void Installation::delete_archive() {
    // A folder at the archive's place is no archive of the updater's: it stays.
    if (!plan_ || is_folder(plan_->archive)) return;
    std::error_code error;
    fs::remove(plan_->archive, error);
    if (error) fail("no se pudo borrar", plan_->archive, error);
}

void Installation::commit() {
    if (!plan_) return;
    try {
        clear_work_folder();
    } catch (const std::exception&) {
        // The installation is the new one; the next recovery removes what is left.
    }
    plan_.reset();
}

void Installation::roll_back(std::string_view reason) {
    // Without a switch of its own there is nothing to undo, and the work folder may hold the only
    // copies of an earlier run (behind a journal that could not be read): it stays as it is.
    if (!plan_) return;
    if (undo_reason_.empty()) undo_reason_ = reason;
    try {
        write_journal({Phase::undoing, *plan_, undo_reason_});
    } catch (const std::exception&) {
        // Undone without the record, a kill leaves each file either way, and the next recovery
        // switches forward again: the installation is whole in either case.
    }
    undo(*plan_);
    clear_work_folder();
    plan_.reset();
    undo_reason_.clear();
}

// ---- recovery at start -------------------------------------------------------------------------

void recover_and_report(Installation& installation, const ConsoleSink& console, const LogSink& log) {
    std::string why;
    switch (installation.recover(&why)) {
        case Recovery::nothing:
            return;
        case Recovery::finished:
            report_line(console, log, LogLevel::warning, texts::INTERRUPTED_UPDATE_FINISHED);
            return;
        case Recovery::rolled_back:
            report_line(console, log, LogLevel::error, texts::interrupted_update_undone(why));
            return;
    }
}

void finish_interrupted_update(const fs::path& target, const ConsoleSink& console) {
    const fs::path work = target / UPDATE_WORK_FOLDER;
    if (!present(work)) return;
    const LogSink log = log_file_sink(target / LOG_FILE_NAME);
    try {
        Installation installation(target, INSTALL_LOCK_WAIT);
        recover_and_report(installation, console, log);
    } catch (const std::exception& e) {
        // Without a journal no update was left half way: what keeps the work folder from being used
        // is said when an update is tried.
        struct stat journal {};
        const bool no_journal =
            ::lstat((work / JOURNAL_FILE).c_str(), &journal) != 0 && (errno == ENOENT || errno == ENOTDIR);
        if (!no_journal)
            report_line(console, log, LogLevel::error, texts::interrupted_update_failed(e.what()));
    }
}

}  // namespace quorvex::updater
