// The engine's side of the picture decoder program (picture_decoder_main.cpp): starts it at the first
// picture, hands it one file at a time and bounds each decoding by what a picture of the file's
// header size needs, whatever the format and whatever else its fields say: in time (a timer of its
// processor time that it sets itself for each request ends it at the limit, and it is started
// again for the next file) and in memory (the limit it sets itself for each request). A decoder that crashes
// takes only its file with it. Internal to the engine; no OpenCV, no GL.
#pragma once

#include "quorvex/common/durable_file.hpp"
#include "quorvex/engine/texture.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace quorvex::engine::detail {

// What decoding a picture of `header`'s kind and size may take: a base for any picture, and time
// and memory for each of its pixels, enough for the slowest reader of its kind and the widest
// samples any reader gives (a TIFF of four 64-bit samples a pixel), converted to 8-bit RGBA.
DecodeBounds decode_bounds_for(const ImageHeader& header);

class PictureDecoder {
public:
    explicit PictureDecoder(std::filesystem::path program);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The decoder program beside the running executable: part of the engine's framework context.
    static PictureDecoder& beside_executable();

    // Starts the decoder program, if it is not running, without waiting for it to be ready: it
    // loads the image library meanwhile. A failure is left for the next decode to report.
    void start_early();
    // The picture in `file`, whose header is `header`, within decode_bounds_for(header), as an RGBA
    // texture shown upright. Throws ImageTooCostly at a bound, std::runtime_error when the file
    // gives no picture (or one larger than its header's size), or the decoder cannot be started or
    // stops.
    std::shared_ptr<Texture> decode(const std::filesystem::path& file, const ImageHeader& header);

private:
    enum class Received { All, TimedOut, Closed };
    // Starts the program; wait_until_ready then waits for it to have loaded the image library.
    void start();
    void wait_until_ready();
    // Ends the program; how it ended (waitpid's status).
    int stop();
    // The pixel buffer made at least `bytes` large (or smaller again after a large picture); the
    // descriptor to send the decoder with the next request where it is a new one, else -1.
    int buffer_for(std::size_t bytes);
    // Exactly `n` bytes from the decoder, unless the time runs out or the decoder is gone first.
    Received receive(void* out, std::size_t n, std::chrono::steady_clock::time_point deadline);

    std::filesystem::path program_;
    Fd socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
    // The memory file the decoder leaves each picture in, mapped here; the decoder has it unless
    // `buffer_sent_` is false.
    Fd buffer_;
    const std::uint8_t* buffer_data_ = nullptr;
    std::size_t buffer_bytes_ = 0;
    bool buffer_sent_ = false;
    std::mutex mutex_;
};

}  // namespace quorvex::engine::detail
