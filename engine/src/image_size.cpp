// The size of the picture in a file, read from its header before the picture decoder program
// decodes it (Texture::load_file), for every format the image library reads: PNG (the IHDR chunk),
// JPEG (the frame header, a SOF marker), BMP (the DIB header), PNM (P1 to P6, PAM's P7 and PFM's PF
// and Pf), WebP (the VP8, VP8L or VP8X chunk), TIFF (the first directory's ImageWidth and
// ImageLength, either byte order, BigTIFF too), JPEG 2000 (a JP2 file's ihdr box, a bare
// codestream's SIZ marker), Radiance HDR (its resolution line) and Sun raster (its header).
// imgcodecs has no call that reads a header alone, and OpenCV's own guard does not serve:
// OPENCV_IO_MAX_IMAGE_PIXELS, a process-wide setting read from the environment once, caps only the
// pixel count (2^30 by default), so a 30000 x 30000 PNG of one colour, under a megabyte on disk,
// passes it and takes tens of seconds and gigabytes to decode. What the decoding of a picture of
// the size found may take is bounded where it runs (picture_decoder.cpp).
// Reads the file only; no OpenCV, no GL.
//
// Sections: the file reader and byte orders; the sizes, format by format.
#include "quorvex/engine/texture.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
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
// Bytes that stand between two of a JPEG's segments, where a marker should, and that the decoder
// passes over with a warning: this many at most before its frame header. A camera's file has none.
constexpr std::uint64_t JPEG_STRAY_BYTES = 16 << 20;
// A Radiance HDR header's lines (the format's name, its variables, the blank line, the resolution)
// stand within this many bytes.
constexpr std::size_t HDR_HEADER_BYTES = 64 * 1024;
// Bytes read at a time where a file is read through: a JPEG's segments.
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

// The first frame header (SOF0 to SOF15, but DHT, JPG and DAC): precision, height, width.
bool jpeg_frame(int code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// The first frame header after SOI, found as the decoder finds it: segment after segment, each a
// marker (0xFF and a code, after any fill bytes 0xFF) and its length, bytes that make no marker
// passed over as the decoder passes over them (with a warning), up to JPEG_STRAY_BYTES of them.
// Nothing at a scan, a second SOI or the picture's end before any frame.
std::optional<ImageSize> jpeg_size(PictureFile& file) {
    file.seek(2);
    std::uint64_t stray = 0;
    for (int marker = 0; marker < JPEG_MARKERS_BEFORE_FRAME; ++marker) {
        int code = file.get();
        for (;;) {
            for (; code >= 0 && code != 0xFF; code = file.get())
                if (++stray > JPEG_STRAY_BYTES) return std::nullopt;
            do code = file.get();
            while (code == 0xFF);
            if (code != 0) break;
            stray += 2;  // FF 00 is no marker
            code = file.get();
        }
        if (code < 0 || code == 0xD8 || code == 0xD9 || code == 0xDA) return std::nullopt;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // TEM, RSTn: no segment
        const int high = file.get();
        const int low = file.get();
        if (low < 0 || (high << 8 | low) < 2) return std::nullopt;
        const auto length = static_cast<std::uint32_t>(high << 8 | low);
        if (jpeg_frame(code)) {
            std::uint8_t frame[5];
            if (length < 2 + sizeof frame || !file.read(file.place(), frame, sizeof frame))
                return std::nullopt;
            return size_of(static_cast<std::int64_t>(big_endian(frame + 3, 2)),
                           static_cast<std::int64_t>(big_endian(frame + 1, 2)));
        }
        file.skip(length - 2);
    }
    return std::nullopt;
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

// A decimal number at `at` of `text`, which moves past it; nothing when none stands there or it is
// beyond a side's range.
std::optional<std::int64_t> decimal(const std::uint8_t* text, std::size_t n, std::size_t& at) {
    const std::size_t first = at;
    std::int64_t value = 0;
    for (; at < n && std::isdigit(text[at]) != 0; ++at)
        if ((value = value * 10 + (text[at] - '0')) > std::numeric_limits<int>::max()) return std::nullopt;
    if (at == first) return std::nullopt;
    return value;
}

// PAM ("P7"): lines of a name and its values, "#" opening a comment, up to ENDHDR; WIDTH and
// HEIGHT give the sides.
std::optional<ImageSize> pam_size(const std::uint8_t* h, std::size_t n) {
    std::int64_t sides[2] = {};
    for (std::size_t at = 2; at < n;) {
        const std::size_t end = std::find(h + at, h + n, '\n') - h;
        if (end == n) return std::nullopt;  // the header does not end within what was read
        const std::string_view line(reinterpret_cast<const char*>(h + at),
                                    std::find(h + at, h + end, '#') - (h + at));
        at = end + 1;
        const std::size_t name_at = line.find_first_not_of(" \t\r");
        if (name_at == std::string_view::npos) continue;
        const std::string_view rest = line.substr(name_at);
        const std::string_view name = rest.substr(0, rest.find_first_of(" \t\r"));
        if (name == "ENDHDR") return size_of(sides[0], sides[1]);
        const int side = name == "WIDTH" ? 0 : name == "HEIGHT" ? 1 : -1;
        if (side < 0) continue;
        const std::size_t value_at = rest.find_first_not_of(" \t", name.size());
        if (value_at == std::string_view::npos) return std::nullopt;
        std::size_t digits = 0;
        const auto* text = reinterpret_cast<const std::uint8_t*>(rest.data() + value_at);
        const auto value = decimal(text, rest.size() - value_at, digits);
        if (!value) return std::nullopt;
        sides[side] = *value;
    }
    return std::nullopt;
}

// "P1" to "P6" (PNM) and "PF" or "Pf" (PFM), then the width and the height as decimal numbers,
// each after blanks and comments ("#" to the end of the line); "P7", PAM.
std::optional<ImageSize> pnm_size(PictureFile& file) {
    std::uint8_t h[PNM_HEADER_BYTES];
    const std::size_t n = file.read_some(0, h, sizeof h);
    if (n >= 3 && h[1] == '7') return pam_size(h, n);
    if (n < 3 || ((h[1] < '1' || h[1] > '6') && h[1] != 'F' && h[1] != 'f')) return std::nullopt;
    std::size_t at = 2;
    std::int64_t sides[2] = {};
    for (std::int64_t& side : sides) {
        for (bool comment = false; at < n; ++at) {
            if (h[at] == '#') comment = true;
            if (h[at] == '\n' || h[at] == '\r') comment = false;
            if (!comment && std::isspace(h[at]) == 0) break;
        }
        const auto value = decimal(h, n, at);
        if (!value || at == n) return std::nullopt;  // no number, or one cut short
        side = *value;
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

// Radiance HDR: "#?RADIANCE" or "#?RGBE", lines of variables up to a blank line, then the
// resolution line: the rows' axis and count, then the columns' ("-Y 480 +X 640": 480 rows of 640).
std::optional<ImageSize> hdr_size(PictureFile& file) {
    std::vector<std::uint8_t> h(HDR_HEADER_BYTES);
    h.resize(file.read_some(0, h.data(), h.size()));
    const std::string_view text(reinterpret_cast<const char*>(h.data()), h.size());
    if (!text.starts_with("#?RADIANCE") && !text.starts_with("#?RGBE")) return std::nullopt;
    const std::size_t blank = text.find("\n\n");
    if (blank == std::string_view::npos) return std::nullopt;
    std::size_t at = blank + 2;
    char axes[2] = {};
    std::int64_t counts[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            if (at >= h.size() || h[at] != ' ') return std::nullopt;
            ++at;
        }
        if (at + 3 > h.size() || (h[at] != '-' && h[at] != '+') || (h[at + 1] != 'X' && h[at + 1] != 'Y') ||
            h[at + 2] != ' ')
            return std::nullopt;
        axes[i] = static_cast<char>(h[at + 1]);
        at += 3;
        const auto count = decimal(h.data(), h.size(), at);
        if (!count) return std::nullopt;
        counts[i] = *count;
    }
    if (axes[0] == axes[1]) return std::nullopt;
    return axes[0] == 'Y' ? size_of(counts[1], counts[0]) : size_of(counts[0], counts[1]);
}

// Sun raster: the magic number 59 A6 6A 95, then the width and the height in 32 bits, big-endian.
constexpr std::uint8_t SUN_RASTER_MAGIC[4] = {0x59, 0xA6, 0x6A, 0x95};
std::optional<ImageSize> sun_raster_size(PictureFile& file) {
    std::uint8_t h[12];
    if (!file.read(0, h, sizeof h) || !std::equal(SUN_RASTER_MAGIC, SUN_RASTER_MAGIC + 4, h))
        return std::nullopt;
    return size_of(static_cast<std::int64_t>(big_endian(h + 4, 4)),
                   static_cast<std::int64_t>(big_endian(h + 8, 4)));
}

}  // namespace

std::optional<ImageHeader> read_image_header(const std::filesystem::path& path) {
    PictureFile file(path);
    std::uint8_t start[2];
    if (!file.read(0, start, sizeof start)) return std::nullopt;
    const auto header = [](ImageFormat format, std::optional<ImageSize> size) {
        return size ? std::optional<ImageHeader>(ImageHeader{format, *size}) : std::nullopt;
    };
    if (start[0] == 0x89 && start[1] == 'P') return header(ImageFormat::Png, png_size(file));
    if (start[0] == 0xFF && start[1] == 0xD8) return header(ImageFormat::Jpeg, jpeg_size(file));
    if (start[0] == 0xFF && start[1] == 0x4F) return header(ImageFormat::Jpeg2000, j2k_size(file, 0));
    if (start[0] == 'B' && start[1] == 'M') return header(ImageFormat::Bmp, bmp_size(file));
    if (start[0] == 'P') return header(ImageFormat::Pnm, pnm_size(file));
    if (start[0] == 'R' && start[1] == 'I') return header(ImageFormat::WebP, webp_size(file));
    if (start[0] == 'I' || start[0] == 'M') return header(ImageFormat::Tiff, tiff_size(file));
    if (start[0] == 0 && start[1] == 0) return header(ImageFormat::Jpeg2000, jp2_size(file));
    if (start[0] == '#' && start[1] == '?') return header(ImageFormat::RadianceHdr, hdr_size(file));
    if (start[0] == SUN_RASTER_MAGIC[0] && start[1] == SUN_RASTER_MAGIC[1])
        return header(ImageFormat::SunRaster, sun_raster_size(file));
    return std::nullopt;
}

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    const auto header = read_image_header(path);
    return header ? std::optional<ImageSize>(header->size) : std::nullopt;
}

ImageTooLarge::ImageTooLarge(const std::filesystem::path& path, ImageSize size)
    : std::runtime_error("image " + path.string() + " is " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " pixels, more than " +
                         std::to_string(MAX_TEXTURE_SIDE) + " on a side"),
      path_(path),
      size_(size) {}

}  // namespace quorvex::engine
