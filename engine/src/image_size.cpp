// The size of the picture in an image file, read from its header without decoding: PNG (the IHDR
// chunk), JPEG (the frame header, a SOF marker), BMP (the DIB header) and PNM (P1 to P6).
// Texture::load_file asks it before it lets OpenCV decode a file. imgcodecs has no call that reads a
// header alone, and OpenCV's own guard does not serve: OPENCV_IO_MAX_IMAGE_PIXELS, a process-wide
// setting read from the environment once, caps only the pixel count (2^30 by default), so a
// 30000 x 30000 PNG of one colour, under a megabyte on disk, passes it and takes tens of seconds
// and gigabytes to decode.
// Reads the file only; no OpenCV, no GL.
#include "quorvex/engine/texture.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace quorvex::engine {

namespace {

// A JPEG whose frame header does not come within this many markers is refused: a camera's file has
// a dozen before it, each of at most 64 KiB, and a file of fill bytes or empty segments would
// otherwise be walked to its end.
constexpr int JPEG_MARKERS_BEFORE_FRAME = 1024;
// A PNM header's width and height stand within this many bytes (comments included).
constexpr std::size_t PNM_HEADER_BYTES = 4096;

class Header {
public:
    explicit Header(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
    // Up to `n` bytes from byte `at` of the file into `out`; how many the file held.
    std::size_t read_some(std::uint64_t at, std::uint8_t* out, std::size_t n) {
        if (!in_.is_open()) return 0;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in_.gcount());
    }
    // Exactly `n` bytes; false when the file holds fewer.
    bool read(std::uint64_t at, std::uint8_t* out, std::size_t n) { return read_some(at, out, n) == n; }

private:
    std::ifstream in_;
};

std::uint32_t big_endian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

std::uint32_t little_endian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::optional<ImageSize> size_of(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    if (width < 1 || height < 1 || width > largest || height > largest) return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// The signature, then the IHDR chunk, which comes first: length 13, width and height.
std::optional<ImageSize> png_size(Header& file) {
    static constexpr std::uint8_t START[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    std::uint8_t h[24];
    if (!file.read(0, h, sizeof h) || !std::equal(START, START + 16, h)) return std::nullopt;
    return size_of(big_endian(h + 16, 4), big_endian(h + 20, 4));
}

// The markers after SOI, each but the standalone ones with a length that skips its segment, up to
// the first frame header (SOF0 to SOF15, but DHT, JPG and DAC): precision, height, width.
std::optional<ImageSize> jpeg_size(Header& file) {
    std::uint64_t at = 2;
    for (int marker = 0; marker < JPEG_MARKERS_BEFORE_FRAME; ++marker) {
        std::uint8_t m[2];
        if (!file.read(at, m, 2) || m[0] != 0xFF) return std::nullopt;
        if (m[1] == 0xFF) {  // a fill byte before the marker
            at += 1;
            continue;
        }
        at += 2;
        const std::uint8_t code = m[1];
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;           // TEM, RSTn: no segment
        if (code == 0xD8 || code == 0xD9 || code == 0xDA) return std::nullopt;  // no frame before
        std::uint8_t segment[7];
        if (!file.read(at, segment, 2)) return std::nullopt;
        const std::uint32_t length = big_endian(segment, 2);
        if (length < 2) return std::nullopt;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (length < sizeof segment || !file.read(at, segment, sizeof segment)) return std::nullopt;
            return size_of(big_endian(segment + 5, 2), big_endian(segment + 3, 2));
        }
        at += length;
    }
    return std::nullopt;
}

// The file header (14 bytes), then the DIB header: the old 12-byte one with 16-bit sides, or any
// later one with 32-bit sides, a negative height for rows stored top first.
std::optional<ImageSize> bmp_size(Header& file) {
    std::uint8_t h[12];
    if (!file.read(14, h, sizeof h)) return std::nullopt;
    const std::uint32_t dib = little_endian(h, 4);
    if (dib == 12) return size_of(little_endian(h + 4, 2), little_endian(h + 6, 2));
    if (dib < 16) return std::nullopt;
    const auto width = static_cast<std::int32_t>(little_endian(h + 4, 4));
    const auto height = static_cast<std::int32_t>(little_endian(h + 8, 4));
    return size_of(width, std::abs(static_cast<std::int64_t>(height)));
}

// "P1" to "P6", then the width and the height as decimal numbers, each after blanks and comments
// ("#" to the end of the line).
std::optional<ImageSize> pnm_size(Header& file) {
    std::uint8_t h[PNM_HEADER_BYTES];
    const std::size_t n = file.read_some(0, h, sizeof h);
    if (n < 3 || h[1] < '1' || h[1] > '6') return std::nullopt;
    std::size_t at = 2;
    std::int64_t sides[2] = {};
    for (std::int64_t& side : sides) {
        for (bool comment = false; at < n; ++at) {
            if (h[at] == '#') comment = true;
            if (h[at] == '\n' || h[at] == '\r') comment = false;
            if (!comment && std::isspace(h[at]) == 0) break;
        }
        const std::size_t first = at;
        for (; at < n && std::isdigit(h[at]) != 0; ++at)
            if ((side = side * 10 + (h[at] - '0')) > std::numeric_limits<int>::max()) return std::nullopt;
        if (at == first || at == n) return std::nullopt;  // no number, or one cut short
    }
    return size_of(sides[0], sides[1]);
}

}  // namespace

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    Header file(path);
    std::uint8_t start[2];
    if (!file.read(0, start, 2)) return std::nullopt;
    if (start[0] == 0x89 && start[1] == 'P') return png_size(file);
    if (start[0] == 0xFF && start[1] == 0xD8) return jpeg_size(file);
    if (start[0] == 'B' && start[1] == 'M') return bmp_size(file);
    if (start[0] == 'P') return pnm_size(file);
    return std::nullopt;
}

ImageTooLarge::ImageTooLarge(const std::filesystem::path& path, ImageSize size)
    : std::runtime_error("image " + path.string() + " is " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " pixels, more than " +
                         std::to_string(MAX_TEXTURE_SIDE) + " on a side"),
      path_(path),
      size_(size) {}

}  // namespace quorvex::engine
