// Files written durably (POSIX): a file replaced whole through a temporary file beside it, so that
// a failure, a kill or a power cut at any moment leaves the old file or the new one, never a part;
// and the owner of an open file descriptor that the program's file code shares. Every file the
// program writes durably goes through write_durably: the settings files (SettingsFile) and the
// updater's journal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvex {

// Owns an open file descriptor (none when below 0) and closes it when it goes. Move-only.
class Fd {
public:
    Fd() noexcept = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const noexcept { return fd_; }
    // Closes it now; false when closing failed (some file systems report a lost write only here).
    bool close() noexcept;

private:
    int fd_ = -1;
};

// What write_durably replaces, and how.
struct DurableWrite {
    std::filesystem::path file;           // replaced whole
    std::filesystem::path temporary;      // in the same folder; whatever is left at its place goes first
    mode_t mode = 0666;                   // the new file's permission bits, narrowed by the umask...
    bool exact_mode = false;              // ... unless exact (those of the file it replaces)
    std::filesystem::path keep_old_as{};  // when not empty: the file replaced is moved there first
};

// Why a durable write did not happen: its step, the system's error number, the path concerned.
struct DurableWriteFailure {
    enum class Step {
        create,   // the temporary could not be made
        write,    // nor written, flushed or closed
        replace,  // nor put in the file's place (nor the old file kept)
    };
    Step step;
    int error;
    std::filesystem::path path;
};

// Replaces `what.file` with `bytes`: written to the temporary (made afresh, never through a link),
// flushed to the disk and closed, renamed over the file, and then the folder flushed, so that the
// rename too outlives a power cut. A failed write, flush or close fails the whole; the temporary
// then goes, and the file (with a kept copy) stays as it was. A folder that cannot be flushed is
// passed over: the file is replaced by then.
std::optional<DurableWriteFailure> write_durably(const DurableWrite& what, std::string_view bytes);

}  // namespace quorvex
