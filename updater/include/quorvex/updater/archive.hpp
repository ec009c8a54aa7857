// The update archive: what it holds and whether it is whole. Every entry must be a file or a folder
// (no symbolic link, device, pipe or socket), pass its CRC-32 test, and keep its stored path inside
// the folder it is installed into. Owns ZIP reading; never writes into an installation, never
// downloads, never starts programs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::updater {

struct ArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The updater's own folder inside an installation (see install.hpp); no archive may write into it.
inline constexpr std::string_view UPDATE_WORK_FOLDER = ".quorvex-update";
// The update archive's file in the working directory, where the download writes it.
inline constexpr std::string_view ARCHIVE_FILE_NAME = "update_temp.zip";

// Permissions an installed file or folder gets, whatever the archive stores: a file is executable
// (0755) when its stored Unix mode has the owner's execute bit, else 0644; folders are 0755.
inline constexpr std::filesystem::perms EXECUTABLE_FILE_PERMISSIONS =
    static_cast<std::filesystem::perms>(0755);
inline constexpr std::filesystem::perms PLAIN_FILE_PERMISSIONS = static_cast<std::filesystem::perms>(0644);
inline constexpr std::filesystem::perms FOLDER_PERMISSIONS = static_cast<std::filesystem::perms>(0755);

// The path below the target folder where an entry stored as `stored_name` goes: a leading drive
// ("C:") or slash and every empty, "." and ".." step are dropped; "/" and "\" both separate
// steps. Nothing (no path) when no step is left.
std::optional<std::filesystem::path> safe_entry_path(std::string_view stored_name);

// One entry as it is installed.
struct ArchiveEntry {
    std::string stored_name;     // as the archive stores it
    std::filesystem::path path;  // below the target folder (safe_entry_path)
    bool folder = false;
    std::optional<bool>
        executable;  // files: the stored owner execute bit; nothing when no Unix mode is stored
};

// The archive's entries in archive order, read from its directory only (no entry is read back);
// entries whose stored path leaves no step are left out. Throws ArchiveError unless `zip` opens as
// a ZIP archive whose entries are all files or folders, none of them inside UPDATE_WORK_FOLDER, and
// no path is both a file and a folder (or a file's folder).
std::vector<ArchiveEntry> list_entries(const std::filesystem::path& zip);

// list_entries, and every entry read back whole against its CRC-32. Throws ArchiveError.
std::vector<ArchiveEntry> verify_archive(const std::filesystem::path& zip);

// Calls `visit` for every file entry of `zip` in archive order (of the entries list_entries
// gives); `read` hands the entry's bytes, piece by piece, to its sink and throws ArchiveError when
// they do not read back whole or fail the CRC-32 test. What `visit` throws passes through.
using EntrySink = std::function<void(std::string_view bytes)>;
using EntryReader = std::function<void(const EntrySink& sink)>;
using FileVisitor = std::function<void(const ArchiveEntry& entry, const EntryReader& read)>;
void for_each_file(const std::filesystem::path& zip, const FileVisitor& visit);

}  // namespace quorvex::updater
