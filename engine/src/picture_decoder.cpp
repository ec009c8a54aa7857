// The engine's side of the picture decoder program (see picture_decoder.hpp). Sections: the bounds;
// starting and stopping the program; one decoding.
#include "picture_decoder.hpp"

#include "picture_wire.hpp"
#include "quorvex/engine/assets.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

// The C library's environment (POSIX declares it), handed on to the decoder as it is.
extern char** environ;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

namespace quorvex::engine {

ImageTooCostly::ImageTooCostly(const std::filesystem::path& path, ImageSize size, Bound bound,
                               DecodeBounds bounds)
    : std::runtime_error(
          "image " + path.string() + " of " + std::to_string(size.width) + " x " +
          std::to_string(size.height) + " pixels " +
          (bound == Bound::Time
               ? "took more than " + std::to_string(bounds.time.count()) + " ms to decode"
               : "needed more than " + std::to_string(bounds.memory_bytes >> 20) + " MiB to decode")),
      path_(path),
      size_(size),
      bound_(bound),
      bounds_(bounds) {}

}  // namespace quorvex::engine

namespace quorvex::engine::detail {

namespace wire = picture_wire;
using std::chrono::milliseconds;

namespace {

// --- the bounds -------------------------------------------------------------------------------------

// Any picture may take this long and this much memory, for what its library sets up and for its
// file's metadata beside its pixels.
constexpr milliseconds TIME_FOR_ANY_PICTURE{2000};
constexpr std::uint64_t MEMORY_FOR_ANY_PICTURE = std::uint64_t{64} << 20;
// And this much for each of its pixels: over twice what the slowest reader of its kind takes here
// with the machine busy (on one thread: a PNG, WebP or progressive JPEG of 4096 x 4096 takes 0.6 to
// 0.9 s, a lossless JPEG 2000 one 2.6 to 3.1 s), so that a 1920 x 1080 photo gets 2.2 s, a picture
// of 8192 x 8192 8.7 s and a JPEG 2000 one 22 s; and the bytes of the widest samples a reader gives
// (four 64-bit real numbers, a TIFF's) with the 8-bit and the RGBA copies made of them.
constexpr double NANOSECONDS_PER_PIXEL = 100.0;
constexpr double JPEG_2000_NANOSECONDS_PER_PIXEL = 300.0;
constexpr std::uint64_t BYTES_PER_PIXEL = 48;

// The time bound counts the decoder's processor time, which a busy machine does not stretch; the
// engine waits this many times as long on the clock, for a decoder that waits rather than works (on
// a file that never ends, say) or gets no processor.
constexpr int WALL_TIME_PER_DECODING_TIME = 3;

// How long the program may take to start and load the image library (once per run, or after a
// file that it did not finish): a hang's patience, which only a broken installation reaches.
constexpr milliseconds START_PATIENCE{30000};

// The pixel buffer: made for the largest picture so far, and made again for a smaller one after a
// picture that needed more than this (a photo of 1920 x 1080 needs 8 MB).
constexpr std::size_t BUFFER_KEPT = std::size_t{32} << 20;

std::runtime_error cannot_read(const std::filesystem::path& file, const std::string& why) {
    return std::runtime_error("cannot read image " + file.string() + ": " + why);
}

}  // namespace

DecodeBounds decode_bounds_for(const ImageHeader& header) {
    const double pixels = static_cast<double>(header.size.width) * static_cast<double>(header.size.height);
    const double per_pixel =
        header.format == ImageFormat::Jpeg2000 ? JPEG_2000_NANOSECONDS_PER_PIXEL : NANOSECONDS_PER_PIXEL;
    return {.time = TIME_FOR_ANY_PICTURE + std::chrono::duration_cast<milliseconds>(
                                               std::chrono::duration<double, std::nano>(pixels * per_pixel)),
            .memory_bytes = MEMORY_FOR_ANY_PICTURE + static_cast<std::uint64_t>(pixels) * BYTES_PER_PIXEL};
}

// --- starting and stopping the program -------------------------------------------------------------

PictureDecoder::PictureDecoder(std::filesystem::path program) : program_(std::move(program)) {}

PictureDecoder::~PictureDecoder() {
    stop();
    if (buffer_data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(buffer_data_), buffer_bytes_);
}

PictureDecoder& PictureDecoder::beside_executable() {
    static PictureDecoder decoder(executable_folder() / wire::DECODER_PROGRAM);
    return decoder;
}

void PictureDecoder::start() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("cannot start the picture decoder: no socket");
    // The program's end goes to its descriptor DECODER_SOCKET; from above it, so that the move
    // always makes a copy that the program keeps (a copy onto itself would stay close-on-exec).
    const int theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, wire::DECODER_SOCKET + 1);
    ::close(ends[1]);
    if (theirs < 0) {
        ::close(ends[0]);
        throw std::runtime_error("cannot start the picture decoder: no socket");
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, theirs, wire::DECODER_SOCKET);
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::DECODER_SOCKET + 1);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string path = program_.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    if (result != 0) {
        ::close(ends[0]);
        throw std::runtime_error("cannot start the picture decoder " + path + ": " + std::strerror(result));
    }
    socket_ = Fd(ends[0]);
    pid_ = pid;
    buffer_sent_ = false;
}

void PictureDecoder::wait_until_ready() {
    std::uint8_t ready = 0;
    if (receive(&ready, 1, std::chrono::steady_clock::now() + START_PATIENCE) != Received::All ||
        ready != wire::READY) {
        stop();
        throw std::runtime_error("the picture decoder " + program_.string() + " did not start");
    }
    ready_ = true;
}

void PictureDecoder::start_early() {
    const std::scoped_lock lock(mutex_);
    if (socket_.get() >= 0) return;
    try {
        start();
    } catch (const std::runtime_error&) {  // said by the first picture, which tries again
    }
}

int PictureDecoder::stop() {
    socket_ = Fd();
    int status = 0;
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    ready_ = false;
    return status;
}

// --- one decoding -----------------------------------------------------------------------------------

int PictureDecoder::buffer_for(std::size_t bytes) {
    if (buffer_.get() >= 0 && bytes <= buffer_bytes_ &&
        (buffer_bytes_ <= BUFFER_KEPT || bytes > BUFFER_KEPT / 2))
        return buffer_sent_ ? -1 : buffer_.get();
    if (buffer_data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(buffer_data_), buffer_bytes_);
    buffer_ = Fd();
    buffer_data_ = nullptr;
    buffer_bytes_ = 0;
    buffer_sent_ = false;
    // Sealed so that its size stays: nothing the decoder does can take the pages this side reads.
    Fd made(::memfd_create("quorvex-pictures", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    void* mapped = MAP_FAILED;
    if (made.get() >= 0 && ::ftruncate(made.get(), static_cast<off_t>(bytes)) == 0 &&
        ::fcntl(made.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, made.get(), 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("no memory to hand over pictures in");
    buffer_ = std::move(made);
    buffer_data_ = static_cast<const std::uint8_t*>(mapped);
    buffer_bytes_ = bytes;
    return buffer_.get();
}

PictureDecoder::Received PictureDecoder::receive(void* out, std::size_t n,
                                                 std::chrono::steady_clock::time_point deadline) {
    auto* at = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Received::TimedOut;
        pollfd ready{.fd = socket_.get(), .events = POLLIN, .revents = 0};
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 60000)));
        if (polled < 0 && errno != EINTR) return Received::Closed;
        if (polled <= 0) continue;
        const ssize_t got = wire::receive_some(socket_.get(), at, n, nullptr, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return Received::Closed;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return Received::All;
}

std::shared_ptr<Texture> PictureDecoder::decode(const std::filesystem::path& file,
                                                const ImageHeader& header) {
    const ImageSize size = header.size;
    const std::scoped_lock lock(mutex_);
    // The decoder reads the file from wherever the program stands when it starts it.
    const std::string path = std::filesystem::absolute(file).string();
    if (path.size() > wire::MAX_PATH_BYTES) throw cannot_read(file, "its path is too long");
    const DecodeBounds bounds = decode_bounds_for(header);
    // A decoder gone since its last picture (killed, or ended with the thread that started it) is
    // started again: with no request out, anything it says is its end.
    pollfd gone{.fd = socket_.get(), .events = POLLIN, .revents = 0};
    if (ready_ && ::poll(&gone, 1, 0) != 0) stop();
    if (socket_.get() < 0) start();
    if (!ready_) wait_until_ready();
    const int new_buffer =
        buffer_for(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);

    const auto deadline = std::chrono::steady_clock::now() + WALL_TIME_PER_DECODING_TIME * bounds.time;
    const wire::DecodeRequest request{.memory_bytes = bounds.memory_bytes,
                                      .time_ms = static_cast<std::uint32_t>(bounds.time.count()),
                                      .path_bytes = static_cast<std::uint32_t>(path.size())};
    if (!wire::send_all(socket_.get(), &request, sizeof request, new_buffer) ||
        !wire::send_all(socket_.get(), path.data(), path.size())) {
        stop();
        throw cannot_read(file, "its decoder stopped");
    }
    buffer_sent_ = true;

    wire::DecodeReply reply;
    // At a bound the decoding is cut off, and where the decoder stopped it is gone: either way the
    // next file gets a new one.
    if (const Received received = receive(&reply, sizeof reply, deadline); received != Received::All) {
        const int status = stop();
        const bool time_up = received == Received::TimedOut ||
                             (WIFSIGNALED(status) && WTERMSIG(status) == wire::TIME_UP_SIGNAL);
        if (time_up) throw ImageTooCostly(file, size, ImageTooCostly::Bound::Time, bounds);
        throw cannot_read(file, "its decoder stopped");
    }
    if (reply.status == wire::DecodeStatus::OUT_OF_MEMORY)
        throw ImageTooCostly(file, size, ImageTooCostly::Bound::Memory, bounds);
    if (reply.status != wire::DecodeStatus::DECODED)
        throw cannot_read(file, "the image library reads no picture in it");
    const std::size_t bytes = static_cast<std::size_t>(reply.width) * reply.height * 4;
    if (reply.width < 1 || reply.height < 1 || bytes > buffer_bytes_) {
        stop();  // a decoder that says what cannot be is not asked again
        throw cannot_read(file, "its decoder gave no usable picture");
    }
    return Texture::from_pixels(static_cast<int>(reply.width), static_cast<int>(reply.height),
                                PixelFormat::RGBA8, std::span<const std::uint8_t>(buffer_data_, bytes),
                                RowOrder::BottomFirst);
}

}  // namespace quorvex::engine::detail
