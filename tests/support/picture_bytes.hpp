// Picture files written byte by byte for the tests of picture reading, where the image library
// cannot write what a test needs: a PNG whose compressed stream holds more than its rows, a
// progressive JPEG of a chosen count of scans. Every test program has this folder on its include
// path; a test that writes a PNG links zlib.
#pragma once

#include <zlib.h>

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

// A W x H progressive JPEG of one grey component, mid-grey, in `scans` scans (at least 1): the DC
// scan, then scans of the first AC band that give each block its end of band, one after another
// (the decoder warns once of their progression).
inline Bytes progressive_jpeg(std::uint32_t width, std::uint32_t height, int scans) {
    // One Huffman code, "0", in each table: a DC difference of 0, an AC end of band.
    const Bytes one_code = Bytes(1, '\1') + Bytes(15, '\0') + Bytes(1, '\0');
    // Every block's code, the last byte filled with 1s.
    const std::size_t blocks = static_cast<std::size_t>((width + 7) / 8) * ((height + 7) / 8);
    Bytes data((blocks + 7) / 8, '\0');
    if (blocks % 8 != 0) data.back() = static_cast<char>(0xFF >> (blocks % 8));
    const auto scan = [&](unsigned char first, unsigned char last) {
        return Bytes("\xFF\xDA", 2) + big_endian_bytes(8, 2) + Bytes("\x01\x01\x00", 3) +
               static_cast<char>(first) + static_cast<char>(last) + Bytes(1, '\0') + data;
    };
    Bytes file = Bytes("\xFF\xD8", 2) + Bytes("\xFF\xDB", 2) + big_endian_bytes(67, 2) + Bytes(1, '\0') +
                 Bytes(64, '\1') + Bytes("\xFF\xC2", 2) + big_endian_bytes(11, 2) + Bytes(1, '\x08') +
                 big_endian_bytes(height, 2) + big_endian_bytes(width, 2) + Bytes("\x01\x01\x11\x00", 4) +
                 Bytes("\xFF\xC4", 2) + big_endian_bytes(2 + 2 * 18, 2) + Bytes(1, '\x00') + one_code +
                 Bytes(1, '\x10') + one_code + scan(0, 0);
    for (int i = 1; i < scans; ++i) file += scan(1, 63);
    return file + Bytes("\xFF\xD9", 2);
}

}  // namespace quorvex::test_support
