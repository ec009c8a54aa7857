// Durable writes and the descriptor owner (see the header).
#include "quorvex/common/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace quorvex {

namespace fs = std::filesystem;

// Closes only a descriptor it holds; the result of closing is not looked at here, so a caller who
// must know whether closing failed calls close() first.
Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check a self-move would close its own descriptor and then keep the closed
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// fd_ becomes -1 before the close, so the destructor never closes a second time, even after a
// failed close; on an Fd that holds nothing this returns false, since closing -1 fails.
bool Fd::close() noexcept { return ::close(std::exchange(fd_, -1)) == 0; }

namespace {

// write may take fewer bytes than asked; the loop goes on from the first byte not yet written, and
// retries a write cut short by a signal.
bool write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<DurableWriteFailure> write_durably(const DurableWrite& what, std::string_view bytes) {
    using Step = DurableWriteFailure::Step;
    const char* const temporary = what.temporary.c_str();
    ::unlink(temporary);  // a leftover of a write cut short, or a link: never written through
    // O_EXCL with O_NOFOLLOW makes the open fail if anything, a link included, took the
    // temporary's place after the unlink.
    Fd out(::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, what.mode));
    if (out.get() < 0) return DurableWriteFailure{Step::create, errno, what.temporary};
    // open narrows the mode by the umask (0666 with umask 022 gives 0644), so fchmod sets the
    // exact bits; the fsync comes before the rename, so the data is on disk before the name points
    // at it.
    bool written = write_all(out.get(), bytes) && (!what.exact_mode || ::fchmod(out.get(), what.mode) == 0) &&
                   ::fsync(out.get()) == 0;
    // errno is taken at once, before close can change it.
    int error = written ? 0 : errno;
    // A failed close counts only when every step before it succeeded, so the first error is the
    // one reported.
    if (!out.close() && written) {
        written = false;
        error = errno;
    }
    const auto failed = [&](Step step, const fs::path& path) {
        ::unlink(temporary);
        return DurableWriteFailure{step, error, path};
    };
    if (!written) return failed(Step::write, what.temporary);

    const bool keep = !what.keep_old_as.empty();
    // When the old file cannot be moved aside, the temporary goes and nothing else has changed.
    if (keep && std::rename(what.file.c_str(), what.keep_old_as.c_str()) != 0) {
        error = errno;
        return failed(Step::replace, what.file);
    }
    if (std::rename(temporary, what.file.c_str()) != 0) {
        error = errno;
        // Puts the kept file back, so a failed rename leaves the file where it was.
        if (keep) std::rename(what.keep_old_as.c_str(), what.file.c_str());
        return failed(Step::replace, what.file);
    }
    const fs::path folder = what.file.parent_path();
    // An empty parent means the working directory, opened as "."; the folder's fsync result is not
    // checked.
    const Fd flushed(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (flushed.get() >= 0) ::fsync(flushed.get());
    return std::nullopt;
}

}  // namespace quorvex
