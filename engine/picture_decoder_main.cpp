// quorvex_picture_decoder: the program that decodes the picture files the engine reads
// (Texture::load_file), shipped beside the program. The engine starts it once and hands it one file
// at a time over the socket it was started with (picture_wire.hpp); for each it
//   1. sets its address-space limit to what it holds now plus the memory the request allows, and a
//      timer of its processor time that ends it at the time the request allows,
//   2. decodes the file with the image library, on this one thread,
//   3. hands back the picture as 8-bit RGBA, bottom row first, in the pixel buffer the engine gave,
//   4. lifts the limit and stops the timer again (and gives back what the decoding left once that
//      is much).
// The engine starts another for the next file where one ended (or where it waited far longer than
// its time on the clock), so a file that makes the decoder run on, take memory or crash costs the
// program nothing but that time.
// The allocation functions below note an allocation refused at the limit, which the image library
// reports as an unreadable file. Ends when the engine closes its end of the socket, or dies.
#include "picture_wire.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wire = quorvex::engine::detail::picture_wire;

// --- allocations refused at the limit ---------------------------------------------------------------

// glibc's own allocator, under the names it exports for allocators that wrap it.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {
// An allocation was refused since the last request began (this program has one thread).
bool g_refused = false;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void* noted(void* block, std::size_t size) {
    if (block == nullptr && size != 0) g_refused = true;
    return block;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) { return noted(__libc_malloc(size), size); }
void* calloc(std::size_t count, std::size_t size) {
    return noted(__libc_calloc(count, size), count * size != 0 ? 1 : 0);
}
void* realloc(void* block, std::size_t size) { return noted(__libc_realloc(block, size), size); }
void* memalign(std::size_t alignment, std::size_t size) {
    return noted(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr && size != 0) return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

// Once this much more than at the start stays mapped after a picture, it is given back.
constexpr std::uint64_t KEPT_AFTER_A_PICTURE = std::uint64_t{64} << 20;

// --- the memory limit -------------------------------------------------------------------------------

// The bytes of address space this process holds now (its file kept open: it is read twice a
// picture).
std::uint64_t address_space_now() {
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[64];
    const ssize_t n = statm < 0 ? -1 : ::pread(statm, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    return std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void limit_address_space(std::uint64_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
    const auto wanted = static_cast<rlim_t>(bytes);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_AS, &limit);
}

void lift_address_space_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
}

// --- the time limit ---------------------------------------------------------------------------------

// A timer of this process's processor time, which ends it (the signal's default action) when it
// runs out: a busy machine stretches the decoding on the clock, not on this timer.
class TimeLimit {
public:
    TimeLimit() {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = wire::TIME_UP_SIGNAL;
        made_ = ::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) == 0;
    }
    ~TimeLimit() {
        if (made_) ::timer_delete(timer_);
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
    bool made() const { return made_; }
    // From now on, `ms` milliseconds of processor time; 0 stops the timer.
    void set(std::uint32_t ms) {
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        ::timer_settime(timer_, 0, &when, nullptr);
    }

private:
    timer_t timer_{};
    bool made_ = false;
};

// --- the pixel buffer -------------------------------------------------------------------------------

// The engine's memory file, mapped here until the engine sends another.
class PixelBuffer {
public:
    ~PixelBuffer() { drop(); }
    // Takes the memory file `fd` in place of the one before; false when it cannot be mapped.
    bool take(int fd) {
        drop();
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
            ::close(fd);
            return false;
        }
        bytes_ = static_cast<std::size_t>(status.st_size);
        void* mapped = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED) {
            bytes_ = 0;
            return false;
        }
        data_ = static_cast<std::uint8_t*>(mapped);
        return true;
    }
    std::uint8_t* data() const { return data_; }
    std::size_t bytes() const { return bytes_; }

private:
    void drop() {
        if (data_ != nullptr) ::munmap(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
    }
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// --- decoding ---------------------------------------------------------------------------------------

// The picture of `path` as 8-bit RGBA, bottom row first, into `buffer`: its size in `reply`, or
// false when the library gives no picture, one of channels it does not name, or one larger than
// the buffer. Wider samples are brought to 0..255: 16 bits by 257, real numbers (radiance, float
// maps) from 0..1.
bool decode(const std::string& path, const PixelBuffer& buffer, wire::DecodeReply& reply) {
    cv::Mat picture = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (picture.empty()) return false;
    if (picture.depth() != CV_8U) {
        const int depth = picture.depth();
        const double scale = depth == CV_16U ? 1.0 / 257.0 : depth == CV_32F || depth == CV_64F ? 255.0 : 1.0;
        picture.convertTo(picture, CV_8U, scale);
    }
    static constexpr int TO_RGBA[] = {0, cv::COLOR_GRAY2RGBA, 0, cv::COLOR_BGR2RGBA, cv::COLOR_BGRA2RGBA};
    const int channels = picture.channels();
    if (channels < 1 || channels > 4 || TO_RGBA[channels] == 0 || picture.total() * 4 > buffer.bytes())
        return false;
    cv::Mat rgba(picture.rows, picture.cols, CV_8UC4, buffer.data());
    cv::cvtColor(picture, rgba, TO_RGBA[channels]);
    cv::flip(rgba, rgba, 0);
    reply.width = static_cast<std::uint32_t>(picture.cols);
    reply.height = static_cast<std::uint32_t>(picture.rows);
    return true;
}

bool receive_all(void* out, std::size_t n, int* fd) {
    auto* at = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = wire::receive_some(wire::DECODER_SOCKET, at, n, fd);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// One request: its path, decoded within its memory; false once the socket is gone.
bool serve_one(PixelBuffer& buffer, TimeLimit& time, std::uint64_t at_start) {
    wire::DecodeRequest request;
    int new_buffer = -1;
    const bool received = receive_all(&request, sizeof request, &new_buffer);
    if (new_buffer >= 0 && !buffer.take(new_buffer)) return false;
    if (!received || request.path_bytes > wire::MAX_PATH_BYTES) return false;
    std::string path(request.path_bytes, '\0');
    if (!receive_all(path.data(), path.size(), nullptr)) return false;

    g_refused = false;
    limit_address_space(address_space_now() + request.memory_bytes);
    time.set(std::max<std::uint32_t>(request.time_ms, 1));
    wire::DecodeReply reply;
    bool decoded = false;
    try {
        decoded = decode(path, buffer, reply);
    } catch (const std::exception&) {  // cv::Exception, std::bad_alloc: no picture
        decoded = false;
    }
    time.set(0);
    lift_address_space_limit();
    reply.status = decoded     ? wire::DecodeStatus::DECODED
                   : g_refused ? wire::DecodeStatus::OUT_OF_MEMORY
                               : wire::DecodeStatus::UNREADABLE;
    if (address_space_now() > at_start + KEPT_AFTER_A_PICTURE) ::malloc_trim(0);
    return wire::send_all(wire::DECODER_SOCKET, &reply, sizeof reply);
}

}  // namespace

int main() {
    // Gone with the program that started it, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // One thread: the limit is the decoding's alone, with no pool of workers or their heaps.
    cv::setNumThreads(1);
    ::mallopt(M_ARENA_MAX, 1);
    // Its timer's signal ends it, whatever the program that started it did with that signal.
    std::signal(wire::TIME_UP_SIGNAL, SIG_DFL);
    TimeLimit time;
    if (!time.made()) return 1;  // no decoding without its bound
    const std::uint8_t ready = wire::READY;
    if (!wire::send_all(wire::DECODER_SOCKET, &ready, 1)) return 0;
    PixelBuffer buffer;
    const std::uint64_t at_start = address_space_now();
    while (serve_one(buffer, time, at_start)) {
    }
    return 0;
}
