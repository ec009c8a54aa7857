// What the engine and its picture decoder program (quorvex_picture_decoder, shipped beside the
// program) say to each other over the socket between them. Both are built from this one tree, so
// the records go as they lie in memory. No OpenCV, no GL.
//
//   decoder -> engine   READY, once, when the decoder has loaded the image library
//   engine  -> decoder  DecodeRequest, then the path's bytes; with the request's first byte, as the
//                       socket's ancillary data, a new pixel buffer where the engine made one (a
//                       memory file that cannot shrink), which replaces the one before
//   decoder -> engine   DecodeReply; when DECODED, the picture lies in the pixel buffer as
//                       width x height x 4 bytes of RGBA, its bottom row first, as a texture holds
//                       it
// The pixel buffer stays mapped in both from one picture to the next, so that handing a picture
// over costs one copy into the texture, whatever its size.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvex::engine::detail::picture_wire {

// The decoder program's file name, in the folder of the running executable.
inline constexpr const char* DECODER_PROGRAM = "quorvex_picture_decoder";
// The socket the decoder is started with (descriptor number).
inline constexpr int DECODER_SOCKET = 3;
// The byte the decoder sends when it is ready for requests.
inline constexpr std::uint8_t READY = 'R';
// The longest path a request carries.
inline constexpr std::uint32_t MAX_PATH_BYTES = 64 * 1024;

// The signal that ends a decoder at its request's processor time.
inline constexpr int TIME_UP_SIGNAL = SIGALRM;

struct DecodeRequest {
    // The memory that the decoding may take beyond what the decoder holds when it starts it.
    std::uint64_t memory_bytes = 0;
    // The processor time it may take: the decoder ends with TIME_UP_SIGNAL at it.
    std::uint32_t time_ms = 0;
    std::uint32_t path_bytes = 0;
};

enum class DecodeStatus : std::uint32_t {
    DECODED = 0,
    UNREADABLE = 1,     // the image library gave no picture, or one larger than the pixel buffer
    OUT_OF_MEMORY = 2,  // it gave none after an allocation was refused at the memory limit
};

struct DecodeReply {
    DecodeStatus status = DecodeStatus::UNREADABLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Sends the `n` bytes of `data`, with the descriptor `fd` along with the first where it is one;
// false when the socket is gone.
inline bool send_all(int socket, const void* data, std::size_t n, int fd = -1) {
    const auto* at = static_cast<const char*>(data);
    while (n > 0) {
        iovec part{.iov_base = const_cast<char*>(at), .iov_len = n};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (fd >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* rights = CMSG_FIRSTHDR(&message);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &fd, sizeof(int));
        }
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        fd = -1;  // it went with the first byte
        at += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Up to `n` bytes into `out`: how many (0 at the socket's end, -1 with errno on an error). A
// descriptor that came with them goes to `*fd` where that holds none yet, else it is closed.
inline ssize_t receive_some(int socket, void* out, std::size_t n, int* fd, int flags = 0) {
    iovec part{.iov_base = out, .iov_len = n};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(socket, &message, flags | MSG_CMSG_CLOEXEC);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); got >= 0 && c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        int came = -1;
        std::memcpy(&came, CMSG_DATA(c), sizeof came);
        if (fd != nullptr && *fd < 0)
            *fd = came;
        else
            ::close(came);
    }
    return got;
}

}  // namespace quorvex::engine::detail::picture_wire
