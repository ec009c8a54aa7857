// Picture files written byte by byte for the tests of picture reading, where the image library
// cannot write what a test needs: a PNG whose compressed stream holds more than its rows, a
// progressive JPEG of a chosen count of scans and with stray bytes, a TIFF of huge tiles, JPEG
// 2000 pictures of many tiny tiles. Every test program has this folder on its include
// path; a test that writes a PNG links zlib.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvex::test_support {

using Bytes = std::string;

inline Bytes big_endian_bytes(std::uint64_t v, int n) {
    Bytes out;
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}
inline Bytes little_endian_bytes(std::uint64_t v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}

inline Bytes png_chunk(const char* name, const Bytes& data) {
    const Bytes named = Bytes(name, 4) + data;
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size()));
    return big_endian_bytes(data.size(), 4) + named + big_endian_bytes(crc, 4);
}

// A W x H PNG of 8-bit RGB (interlaced or not) whose compressed stream holds `inflated` zero bytes:
// the rows of a black picture when `inflated` is their count (W x H x 3 and a filter byte a row, as
// the passes of an interlaced picture have it), more after them. The stream is cut into IDAT
// chunks of `idat_bytes`, after a text chunk.
inline Bytes png_of_zeros(std::uint32_t width, std::uint32_t height, bool interlaced, std::size_t inflated,
                          std::size_t idat_bytes = 8192) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    const Bytes zeros(64 * 1024, '\0');
    Bytes stream;
    char out[64 * 1024];
    for (std::size_t left = inflated;;) {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(n);
        int result = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            result = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            stream.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
        if (left == 0 && result == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    Bytes file = Bytes("\x89PNG\r\n\x1a\n", 8) +
                 png_chunk("IHDR", big_endian_bytes(width, 4) + big_endian_bytes(height, 4) +
                                       Bytes("\x08\x02\x00\x00", 4) + Bytes(1, interlaced ? '\1' : '\0')) +
                 png_chunk("tEXt", Bytes("Comment\0zeros", 13));
    for (std::size_t at = 0; at < stream.size(); at += idat_bytes)
        file += png_chunk("IDAT", stream.substr(at, idat_bytes));
    return file + png_chunk("IEND", "");
}

// Bits written most significant first into a JPEG's entropy-coded data: a 0 stuffed after each
// 0xFF, the last byte filled with 1s.
class JpegBits {
public:
    void put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned char>(byte_ << 1 | (bits >> i & 1));
            if (++used_ == 8) flush_byte();
        }
    }
    Bytes finish() {
        while (used_ != 0) put(1, 1);
        return std::move(out_);
    }

private:
    void flush_byte() {
        out_.push_back(static_cast<char>(byte_));
        if (byte_ == 0xFF) out_.push_back('\0');
        byte_ = 0;
        used_ = 0;
    }
    Bytes out_;
    unsigned char byte_ = 0;
    int used_ = 0;
};

// A W x H progressive JPEG of one grey component, mid-grey, in `scans` scans (at least 1): the DC
// scan, then scans of the first AC band that end every block's band in runs of up to 32767 blocks
// (a few bytes a scan, whatever the size; each scan is still a pass over every block), one after
// another (the decoder warns of their progression). `stray_before_frame` bytes that make no marker
// stand between the quantisation table and the frame header, `stray_after_tables` after the
// Huffman tables: the decoder passes over them with a warning.
inline Bytes progressive_jpeg(std::uint32_t width, std::uint32_t height, int scans,
                              int stray_after_tables = 0, int stray_before_frame = 0) {
    const std::size_t blocks = static_cast<std::size_t>((width + 7) / 8) * ((height + 7) / 8);
    // DC: one code, "0", a difference of 0. AC: the end-of-band runs EOB0 to EOB14 (symbols 0x00 to
    // 0xE0), each coded in 4 bits as its number of extra bits.
    const Bytes dc_table = Bytes(1, '\0') + Bytes(1, '\1') + Bytes(15, '\0') + Bytes(1, '\0');
    Bytes ac_table = Bytes(1, '\x10') + Bytes(3, '\0') + Bytes(1, '\x0F') + Bytes(12, '\0');
    for (int r = 0; r <= 14; ++r) ac_table.push_back(static_cast<char>(r << 4));
    JpegBits dc;
    for (std::size_t i = 0; i < blocks; ++i) dc.put(0, 1);
    JpegBits ac;
    for (std::size_t left = blocks; left > 0;) {
        const std::size_t run = std::min<std::size_t>(left, 32767);
        int r = 0;
        while (r < 14 && (std::size_t{2} << r) <= run) ++r;
        ac.put(static_cast<std::uint32_t>(r), 4);
        ac.put(static_cast<std::uint32_t>(run - (std::size_t{1} << r)), r);
        left -= run;
    }
    const Bytes ac_data = ac.finish();
    const auto scan = [](unsigned char first, unsigned char last, const Bytes& data) {
        return Bytes("\xFF\xDA", 2) + big_endian_bytes(8, 2) + Bytes("\x01\x01\x00", 3) +
               static_cast<char>(first) + static_cast<char>(last) + Bytes(1, '\0') + data;
    };
    Bytes file = Bytes("\xFF\xD8", 2) + Bytes("\xFF\xDB", 2) + big_endian_bytes(67, 2) + Bytes(1, '\0') +
                 Bytes(64, '\1') + Bytes(static_cast<std::size_t>(stray_before_frame), '\x55') +
                 Bytes("\xFF\xC2", 2) + big_endian_bytes(11, 2) + Bytes(1, '\x08') +
                 big_endian_bytes(height, 2) + big_endian_bytes(width, 2) + Bytes("\x01\x01\x11\x00", 4) +
                 Bytes("\xFF\xC4", 2) + big_endian_bytes(2 + dc_table.size() + ac_table.size(), 2) +
                 dc_table + ac_table + Bytes(static_cast<std::size_t>(stray_after_tables), '\x55') +
                 scan(0, 0, dc.finish());
    for (int i = 1; i < scans; ++i) file += scan(1, 63, ac_data);
    return file + Bytes("\xFF\xD9", 2);
}

// A little-endian TIFF of W x H 8-bit grey pixels in tiles of `tile_w` x `tile_h`, one of them,
// holding 16 bytes.
inline Bytes tiff_of_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile_w,
                           std::uint32_t tile_h) {
    const auto le = little_endian_bytes;
    struct Entry {
        std::uint32_t tag, type, value;
    };
    const Entry entries[] = {{256, 4, width},  {257, 4, height}, {258, 3, 8}, {259, 3, 1},
                             {262, 3, 1},      {277, 3, 1},      {284, 3, 1}, {322, 4, tile_w},
                             {323, 4, tile_h}, {324, 4, 0},      {325, 4, 16}};
    constexpr std::uint32_t COUNT = sizeof entries / sizeof entries[0];
    const std::uint32_t data_at = 8 + 2 + COUNT * 12 + 4;
    Bytes out = Bytes("II*\0", 4) + le(8, 4) + le(COUNT, 2);
    for (const Entry& e : entries)
        out += le(e.tag, 2) + le(e.type, 2) + le(1, 4) +
               le(e.tag == 324 ? data_at : e.value, e.type == 3 ? 2 : 4) + Bytes(e.type == 3 ? 2 : 0, '\0');
    return out + le(0, 4) + Bytes(16, '\x80');
}

// A JPEG 2000 codestream of W x H pixels in tiles of `tile` x `tile`, `components` of 8 bits, with
// its main header alone (no tile's data): SIZ, a COD of no wavelet levels, a QCD of no quantisation.
inline Bytes j2k_of_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                          std::uint16_t components) {
    const auto be = big_endian_bytes;
    Bytes out = Bytes("\xFF\x4F\xFF\x51", 4) + be(38 + 3 * components, 2) + be(0, 2) + be(width, 4) +
                be(height, 4) + be(0, 4) + be(0, 4) + be(tile, 4) + be(tile, 4) + be(0, 4) + be(0, 4) +
                be(components, 2);
    for (std::uint16_t c = 0; c < components; ++c) out += Bytes("\x07\x01\x01", 3);
    out += Bytes("\xFF\x52", 2) + be(12, 2) + Bytes("\x00\x00\x00\x01\x00\x00\x04\x04\x00\x01", 10);
    out += Bytes("\xFF\x5C", 2) + be(4, 2) + Bytes("\x40\x40", 2);
    return out + Bytes("\xFF\xD9", 2);
}

// The codestream in a JP2 file: the signature and file type boxes, the header box (ihdr and a
// colour box) and the codestream box.
inline Bytes jp2_of(const Bytes& codestream, std::uint32_t width, std::uint32_t height,
                    std::uint16_t components) {
    const auto be = big_endian_bytes;
    const Bytes ihdr =
        be(22, 4) + "ihdr" + be(height, 4) + be(width, 4) + be(components, 2) + Bytes("\x07\x07\x00\x00", 4);
    const Bytes colr = be(15, 4) + "colr" + Bytes("\x01\x00\x00", 3) + be(components >= 3 ? 16 : 17, 4);
    return Bytes("\0\0\0\x0CjP  \r\n\x87\n", 12) + be(20, 4) + "ftypjp2 " + be(0, 4) + "jp2 " +
           be(8 + ihdr.size() + colr.size(), 4) + "jp2h" + ihdr + colr + be(8 + codestream.size(), 4) +
           "jp2c" + codestream;
}

}  // namespace quorvex::test_support
