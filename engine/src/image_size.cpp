// Picture files looked at before OpenCV decodes them, which Texture::load_file asks in turn:
// - read_image_size: the size of the picture, from the file's header alone: PNG (the IHDR chunk),
//   JPEG (the frame header, a SOF marker), BMP (the DIB header), PNM (P1 to P6), WebP (the VP8,
//   VP8L or VP8X chunk), TIFF (the first directory's ImageWidth and ImageLength, either byte order,
//   BigTIFF too) and JPEG 2000 (a JP2 file's ihdr box, a bare codestream's SIZ marker);
// - image_data_fits: whether the file's data stays within what a picture of that size needs (PNG:
//   what its compressed rows inflate to; JPEG: its count of scans).
// imgcodecs has no call that reads a header alone, and OpenCV's own guard does not serve:
// OPENCV_IO_MAX_IMAGE_PIXELS, a process-wide setting read from the environment once, caps only the
// pixel count (2^30 by default), so a 30000 x 30000 PNG of one colour, under a megabyte on disk,
// passes it and takes tens of seconds and gigabytes to decode.
// Reads the file only (zlib inflates a PNG's rows to count them); no OpenCV, no GL.
//
// Sections: the file reader and byte orders; the sizes, format by format; the data against the size.
#include "quorvex/engine/texture.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace quorvex::engine {

namespace {

// A JPEG whose frame header does not come within this many markers is refused: a camera's file has
// a dozen before it, each of at most 64 KiB, and a file of fill bytes or empty segments would
// otherwise be walked to its end.
constexpr int JPEG_MARKERS_BEFORE_FRAME = 1024;
// A PNM header's width and height stand within this many bytes (comments included).
constexpr std::size_t PNM_HEADER_BYTES = 4096;
// A TIFF directory of more entries is not read: a classic TIFF counts them in 16 bits, and a
// camera's first directory has a few dozen.
constexpr std::uint64_t TIFF_MAX_ENTRIES = 65535;
// A JP2 file whose header box does not come within this many boxes is refused (before it stand the
// signature and the file type boxes, at most a few more).
constexpr int JP2_BOXES_BEFORE_HEADER = 64;
// A PNG whose compressed stream inflates to more than this many times the bytes of its rows is
// refused. A writer's stream holds the rows and ends; the decoder inflates whatever follows them to
// the stream's end, a thousand bytes for every one in the file, so that an 8 MB file holding a
// small picture's rows and then 8 GiB of zeros takes half a minute.
constexpr std::uint64_t PNG_INFLATED_PER_ROW_BYTE = 2;
// A JPEG of more scans than this is refused. A progressive picture comes in about ten (a coarse
// scan of each colour, then finer ones), but every scan is a pass over each block of its colour,
// however few bytes it takes: one code of an end-of-band run stands for up to 32767 blocks, so a
// scan of a dozen bytes covers a 1000 x 1000 picture, and an 8 MB file of them takes the decoder
// 40 s. This many passes over an 8192 x 8192 picture cost a few seconds.
constexpr int JPEG_MAX_SCANS = 1000;
// Bytes read at a time where a file is read through: a JPEG's scans, a PNG's compressed rows.
constexpr std::size_t READ_BLOCK = 64 * 1024;

// --- the file reader and byte orders --------------------------------------------------------------

// The file, read at any place, or through from a place on (get, skip) by blocks of READ_BLOCK.
class PictureFile {
public:
    explicit PictureFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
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

    void seek(std::uint64_t at) { next_ = at; }
    std::uint64_t place() const { return next_; }
    void skip(std::uint64_t n) { next_ += n; }
    // The byte at the reading place, which moves past it; -1 at the end of the file.
    int get() {
        if (next_ < block_at_ || next_ >= block_at_ + block_.size()) {
            block_.resize(READ_BLOCK);
            block_.resize(read_some(next_, block_.data(), READ_BLOCK));
            block_at_ = next_;
            if (block_.empty()) return -1;
        }
        return block_[next_++ - block_at_];
    }

private:
    std::ifstream in_;
    std::vector<std::uint8_t> block_;
    std::uint64_t block_at_ = 0;
    std::uint64_t next_ = 0;
};

std::uint64_t big_endian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

std::uint64_t little_endian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::optional<ImageSize> size_of(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    if (width < 1 || height < 1 || width > largest || height > largest) return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// --- the sizes, format by format ------------------------------------------------------------------

// The signature, then the IHDR chunk, which comes first: length 13, width and height.
constexpr std::uint8_t PNG_START[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
std::optional<ImageSize> png_size(PictureFile& file) {
    std::uint8_t h[24];
    if (!file.read(0, h, sizeof h) || !std::equal(PNG_START, PNG_START + 16, h)) return std::nullopt;
    return size_of(static_cast<std::int64_t>(big_endian(h + 16, 4)),
                   static_cast<std::int64_t>(big_endian(h + 20, 4)));
}

// The markers of a JPEG file after SOI, from the reading place on: each marker's code and its
// segment's length (0 for the markers that stand alone) to `visit`, with the reading place at the
// segment's start; the segment is stepped over after it, and after a scan header (SOS) the
// entropy-coded data up to the next marker. Ends when `visit` gives false, at EOI, after
// `most_markers` (fill bytes count), or where the file breaks off.
template <class Visit>
void walk_jpeg(PictureFile& file, int most_markers, Visit&& visit) {
    int code = -1;  // a marker already read at the end of a scan's data
    for (int marker = 0; marker < most_markers; ++marker) {
        if (code < 0) {
            if (file.get() != 0xFF) return;
            code = file.get();
        }
        if (code == 0xFF) {  // a fill byte before the marker
            code = file.get();
            continue;
        }
        const int here = code;
        code = -1;
        if (here < 0 || here == 0xD8) return;
        if (here == 0x01 || (here >= 0xD0 && here <= 0xD7)) {  // TEM, RSTn: no segment
            if (!visit(here, 0u)) return;
            continue;
        }
        if (here == 0xD9) {  // EOI
            visit(here, 0u);
            return;
        }
        const int high = file.get();
        const int low = file.get();
        if (low < 0 || (high << 8 | low) < 2) return;
        const auto length = static_cast<std::uint32_t>(high << 8 | low);
        const std::uint64_t segment = file.place();
        if (!visit(here, length)) return;
        file.seek(segment + length - 2);
        if (here != 0xDA) continue;
        // The scan's data: 0xFF stands before a marker, but for a stuffed 0 or a restart marker.
        for (int b = file.get(); b >= 0 && code < 0;) {
            if (b != 0xFF) {
                b = file.get();
                continue;
            }
            do b = file.get();
            while (b == 0xFF);
            if (b > 0 && (b < 0xD0 || b > 0xD7))
                code = b;
            else if (b >= 0)
                b = file.get();
        }
        if (code < 0) return;
    }
}

// The first frame header (SOF0 to SOF15, but DHT, JPG and DAC): precision, height, width.
bool jpeg_frame(int code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

std::optional<ImageSize> jpeg_size(PictureFile& file) {
    std::optional<ImageSize> size;
    file.seek(2);
    walk_jpeg(file, JPEG_MARKERS_BEFORE_FRAME, [&](int code, std::uint32_t length) {
        if (code == 0xDA) return false;  // a scan before any frame
        if (!jpeg_frame(code)) return true;
        std::uint8_t frame[5];
        if (length >= 2 + sizeof frame && file.read(file.place(), frame, sizeof frame))
            size = size_of(static_cast<std::int64_t>(big_endian(frame + 3, 2)),
                           static_cast<std::int64_t>(big_endian(frame + 1, 2)));
        return false;
    });
    return size;
}

// The file header (14 bytes), then the DIB header: the old 12-byte one with 16-bit sides, or any
// later one with 32-bit sides, a negative height for rows stored top first.
std::optional<ImageSize> bmp_size(PictureFile& file) {
    std::uint8_t h[12];
    if (!file.read(14, h, sizeof h)) return std::nullopt;
    const auto dib = little_endian(h, 4);
    if (dib == 12)
        return size_of(static_cast<std::int64_t>(little_endian(h + 4, 2)),
                       static_cast<std::int64_t>(little_endian(h + 6, 2)));
    if (dib < 16) return std::nullopt;
    const auto width = static_cast<std::int32_t>(little_endian(h + 4, 4));
    const auto height = static_cast<std::int32_t>(little_endian(h + 8, 4));
    return size_of(width, std::abs(static_cast<std::int64_t>(height)));
}

// "P1" to "P6", then the width and the height as decimal numbers, each after blanks and comments
// ("#" to the end of the line).
std::optional<ImageSize> pnm_size(PictureFile& file) {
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

// "RIFF", its length, "WEBP", then the first chunk (its name and length, from byte 12):
// - "VP8 " (lossy): a key frame's 3-byte tag, the start code 9D 01 2A, then width and height in
//   16 bits each, the top two bits a scale that the decoder does not apply;
// - "VP8L" (lossless): the signature byte 2F, then width - 1 and height - 1 in 14 bits each;
// - "VP8X" (extended: alpha, animation, metadata): flags and three bytes, then the canvas's
//   width - 1 and height - 1 in 24 bits each.
std::optional<ImageSize> webp_size(PictureFile& file) {
    std::uint8_t h[30];
    const std::size_t n = file.read_some(0, h, sizeof h);
    if (n < 25 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0) return std::nullopt;
    const std::uint8_t* chunk = h + 12;
    const std::uint8_t* data = h + 20;
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (data[0] != 0x2F) return std::nullopt;
        const auto bits = little_endian(data + 1, 4);
        return size_of(static_cast<std::int64_t>((bits & 0x3FFF) + 1),
                       static_cast<std::int64_t>((bits >> 14 & 0x3FFF) + 1));
    }
    if (n < sizeof h) return std::nullopt;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        static constexpr std::uint8_t START_CODE[3] = {0x9D, 0x01, 0x2A};
        if ((data[0] & 1) != 0 || !std::equal(START_CODE, START_CODE + 3, data + 3)) return std::nullopt;
        return size_of(static_cast<std::int64_t>(little_endian(data + 6, 2) & 0x3FFF),
                       static_cast<std::int64_t>(little_endian(data + 8, 2) & 0x3FFF));
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0)
        return size_of(static_cast<std::int64_t>(little_endian(data + 4, 3) + 1),
                       static_cast<std::int64_t>(little_endian(data + 7, 3) + 1));
    return std::nullopt;
}

// "II" (little-endian) or "MM" (big-endian), then 42 and the first directory's place in 32 bits,
// or, for a BigTIFF, 43, 8, 0 and the place in 64 bits. The directory: its count of entries (16
// bits; BigTIFF: 64), then the entries, each a tag, a type, a count and a value (4 bytes; BigTIFF:
// 8), the value of a SHORT (type 3), LONG (4) or LONG8 (16) in its first bytes. ImageWidth is tag
// 256, ImageLength 257.
std::optional<ImageSize> tiff_size(PictureFile& file) {
    std::uint8_t h[16];
    if (!file.read(0, h, 8)) return std::nullopt;
    const bool little = h[0] == 'I';
    if (h[1] != h[0] || (!little && h[0] != 'M')) return std::nullopt;
    const auto number = [little](const std::uint8_t* p, int bytes) {
        return little ? little_endian(p, bytes) : big_endian(p, bytes);
    };
    const auto version = number(h + 2, 2);
    const bool big = version == 43;
    if (!big && version != 42) return std::nullopt;
    if (big && (number(h + 4, 2) != 8 || number(h + 6, 2) != 0 || !file.read(8, h + 8, 8)))
        return std::nullopt;
    const int place_bytes = big ? 8 : 4;
    const std::uint64_t directory = number(h + 4 + (big ? 4 : 0), place_bytes);
    const int count_bytes = big ? 8 : 2;
    const std::size_t entry_bytes = big ? 20 : 12;
    std::uint8_t count[8];
    if (!file.read(directory, count, static_cast<std::size_t>(count_bytes))) return std::nullopt;
    const std::uint64_t entries = number(count, count_bytes);
    if (entries > TIFF_MAX_ENTRIES) return std::nullopt;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(entries) * entry_bytes);
    if (!file.read(directory + static_cast<std::uint64_t>(count_bytes), table.data(), table.size()))
        return std::nullopt;
    std::int64_t sides[2] = {};  // ImageWidth, ImageLength
    for (std::size_t at = 0; at < table.size(); at += entry_bytes) {
        const std::uint8_t* entry = table.data() + at;
        const auto tag = number(entry, 2);
        if (tag != 256 && tag != 257) continue;
        const auto type = number(entry + 2, 2);
        const int value_bytes = type == 3 ? 2 : type == 4 ? 4 : type == 16 && big ? 8 : 0;
        if (value_bytes == 0 || number(entry + 4, place_bytes) < 1) return std::nullopt;
        const std::uint64_t value = number(entry + 4 + place_bytes, value_bytes);
        sides[tag - 256] = static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
    }
    return size_of(sides[0], sides[1]);
}

// The marker SOC (FF 4F), then SIZ (FF 51): its length, the capabilities, the reference grid's
// width and height and the picture's offset on it in 32 bits each; the picture is the grid less
// the offset.
std::optional<ImageSize> j2k_size(PictureFile& file, std::uint64_t at) {
    std::uint8_t h[24];
    if (!file.read(at, h, sizeof h) || h[0] != 0xFF || h[1] != 0x4F || h[2] != 0xFF || h[3] != 0x51)
        return std::nullopt;
    const auto grid_width = big_endian(h + 8, 4), grid_height = big_endian(h + 12, 4);
    const auto left = big_endian(h + 16, 4), top = big_endian(h + 20, 4);
    if (left >= grid_width || top >= grid_height) return std::nullopt;
    return size_of(static_cast<std::int64_t>(grid_width - left),
                   static_cast<std::int64_t>(grid_height - top));
}

// Boxes, each its length in 32 bits (1: a 64-bit length follows the name; 0: to the end of the
// file), its name, its contents: the signature box (12 bytes), the file type, then the header box
// "jp2h", whose first box "ihdr" gives the height and the width in 32 bits each. The decoder
// refuses a codestream of another size.
constexpr std::uint8_t JP2_SIGNATURE[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
std::optional<ImageSize> jp2_size(PictureFile& file) {
    std::uint8_t h[16];
    if (!file.read(0, h, 12) || !std::equal(JP2_SIGNATURE, JP2_SIGNATURE + 12, h)) return std::nullopt;
    std::uint64_t at = 12;
    for (int box = 0; box < JP2_BOXES_BEFORE_HEADER; ++box) {
        if (!file.read(at, h, 16)) return std::nullopt;
        std::uint64_t length = big_endian(h, 4);
        if (length == 1) length = big_endian(h + 8, 8);
        if (std::memcmp(h + 4, "jp2h", 4) == 0) {
            std::uint8_t header[16];  // the first box inside: length, "ihdr", height, width
            if (!file.read(at + 8, header, sizeof header) || std::memcmp(header + 4, "ihdr", 4) != 0)
                return std::nullopt;
            return size_of(static_cast<std::int64_t>(big_endian(header + 12, 4)),
                           static_cast<std::int64_t>(big_endian(header + 8, 4)));
        }
        if (length < 8 || std::memcmp(h + 4, "jp2c", 4) == 0) return std::nullopt;  // no header before
        at += length;
    }
    return std::nullopt;
}

// --- the data against the size --------------------------------------------------------------------

// The bytes of a PNG's rows once inflated: a filter byte and the row's pixels for each row, of each
// of the seven passes of an interlaced picture (Adam7: its first column and row, and its steps).
// Nothing where the count overflows.
std::optional<std::uint64_t> png_rows_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t bits,
                                            bool interlaced) {
    struct Pass {
        std::uint64_t x, y, dx, dy;
    };
    static constexpr Pass WHOLE[] = {{0, 0, 1, 1}};
    static constexpr Pass ADAM7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& p : interlaced ? std::span<const Pass>(ADAM7) : std::span<const Pass>(WHOLE)) {
        if (width <= p.x || height <= p.y) continue;
        const std::uint64_t columns = (width - p.x + p.dx - 1) / p.dx;
        const std::uint64_t rows = (height - p.y + p.dy - 1) / p.dy;
        const std::uint64_t row_bytes = 1 + (columns * bits + 7) / 8;
        if (rows > (std::numeric_limits<std::uint64_t>::max() - total) / row_bytes) return std::nullopt;
        total += rows * row_bytes;
    }
    return total;
}

// The IDAT chunks' stream inflated until it ends, breaks off or gives more than
// PNG_INFLATED_PER_ROW_BYTE times the rows' bytes. A header or a stream that the decoder refuses
// is left to it.
bool png_data_fits(PictureFile& file) {
    std::uint8_t h[29];  // the signature, then IHDR: width, height, bit depth, colour type, ..., interlace
    if (!file.read(0, h, sizeof h)) return true;
    const int depth = h[24];
    const int colour = h[25];
    const int channels = colour == 0 || colour == 3 ? 1
                         : colour == 2              ? 3
                         : colour == 4              ? 2
                         : colour == 6              ? 4
                                                    : 0;
    if (channels == 0 || depth < 1 || depth > 16) return true;
    const auto rows =
        png_rows_bytes(big_endian(h + 16, 4), big_endian(h + 20, 4),
                       static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(depth), h[28] != 0);
    if (!rows || *rows > std::numeric_limits<std::uint64_t>::max() / PNG_INFLATED_PER_ROW_BYTE) return true;
    const std::uint64_t most = *rows * PNG_INFLATED_PER_ROW_BYTE;

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return true;
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    std::vector<std::uint8_t> in(READ_BLOCK), out(READ_BLOCK);
    std::uint64_t inflated = 0;
    bool rows_begun = false;
    for (std::uint64_t at = sizeof PNG_START + 13 + 4;;) {  // the chunk after IHDR (and its CRC)
        std::uint8_t chunk[8];                              // length, name
        if (!file.read(at, chunk, sizeof chunk)) return true;
        const std::uint64_t length = big_endian(chunk, 4);
        if (std::memcmp(chunk + 4, "IDAT", 4) != 0) {
            if (rows_begun || std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
            at += 12 + length;
            continue;
        }
        rows_begun = true;
        for (std::uint64_t read = 0; read < length;) {
            const std::size_t n =
                file.read_some(at + 8 + read, in.data(),
                               static_cast<std::size_t>(std::min<std::uint64_t>(READ_BLOCK, length - read)));
            if (n == 0) return true;
            read += n;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                const int result = inflate(&z, Z_NO_FLUSH);
                inflated += out.size() - z.avail_out;
                if (inflated > most) return false;
                if (result == Z_BUF_ERROR) break;  // the next bytes of the stream are needed
                if (result != Z_OK) return true;   // the end of the stream, or a broken one
            } while (z.avail_out == 0);
        }
        at += 12 + length;
    }
}

bool jpeg_data_fits(PictureFile& file) {
    int scans = 0;
    file.seek(2);
    walk_jpeg(file, std::numeric_limits<int>::max(),
              [&](int code, std::uint32_t) { return code != 0xDA || ++scans <= JPEG_MAX_SCANS; });
    return scans <= JPEG_MAX_SCANS;
}

}  // namespace

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    PictureFile file(path);
    std::uint8_t start[2];
    if (!file.read(0, start, sizeof start)) return std::nullopt;
    if (start[0] == 0x89 && start[1] == 'P') return png_size(file);
    if (start[0] == 0xFF && start[1] == 0xD8) return jpeg_size(file);
    if (start[0] == 0xFF && start[1] == 0x4F) return j2k_size(file, 0);
    if (start[0] == 'B' && start[1] == 'M') return bmp_size(file);
    if (start[0] == 'P') return pnm_size(file);
    if (start[0] == 'R' && start[1] == 'I') return webp_size(file);
    if (start[0] == 'I' || start[0] == 'M') return tiff_size(file);
    if (start[0] == 0 && start[1] == 0) return jp2_size(file);
    return std::nullopt;
}

bool image_data_fits(const std::filesystem::path& path) {
    PictureFile file(path);
    std::uint8_t start[2];
    if (!file.read(0, start, sizeof start)) return true;
    if (start[0] == 0x89 && start[1] == 'P') return png_data_fits(file);
    if (start[0] == 0xFF && start[1] == 0xD8) return jpeg_data_fits(file);
    return true;
}

ImageTooLarge::ImageTooLarge(const std::filesystem::path& path, ImageSize size, Excess excess)
    : std::runtime_error("image " + path.string() + " is " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " pixels, " +
                         (excess == Excess::Side
                              ? "more than " + std::to_string(MAX_TEXTURE_SIDE) + " on a side"
                              : std::string("with far more data than a picture of that size needs"))),
      path_(path),
      size_(size),
      excess_(excess) {}

}  // namespace quorvex::engine
