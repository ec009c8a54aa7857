// Asset lookup by file name and by sub-path below a root folder, textures by name, the sizes of
// pictures read from their file headers, and their decoding held within what those sizes need.
#include "picture_decoder.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/texture.hpp"

#include "patience.hpp"
#include "picture_bytes.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <signal.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace quorvex::engine;
namespace fs = std::filesystem;

class AssetsTest : public testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("engine_assets_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(root);
        for (const char* f :
             {"bin/assets/models/poste.glb", "bin/assets/images/poste.png", "bin/extra/deep/poste.png",
              "bin/logo ulvo.png", "bin/other/assets/models/bola.glb", "bin/assets/models/bola.glb"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << f;
        }
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(AssetsTest, FindsByNameAndBySubPath) {
    std::string printed;  // the application's console
    Application app(
        {.console = [&](std::string_view line) { printed.append(line).push_back('\n'); }, .headless = true});
    Assets assets(root / "bin");
    EXPECT_EQ(assets.find("logo ulvo.png"), root / "bin/logo ulvo.png");
    EXPECT_EQ(assets.find("assets/models/poste.glb"), root / "bin/assets/models/poste.glb");
    // Several files of one name: the one in the fewest folders, then the first by name.
    EXPECT_EQ(assets.find("poste.png"), root / "bin/assets/images/poste.png");
    EXPECT_EQ(assets.find("deep/poste.png"), root / "bin/extra/deep/poste.png");
    EXPECT_EQ(assets.find("bola.glb"), root / "bin/assets/models/bola.glb");
    EXPECT_EQ(assets.find("other/assets/models/bola.glb"), root / "bin/other/assets/models/bola.glb");
    EXPECT_EQ(printed, "");
    // A sub-path must match whole folder names; a miss prints one line on the console.
    EXPECT_FALSE(assets.find("models/poste.png"));
    EXPECT_FALSE(assets.find("ssets/models/poste.glb"));
    EXPECT_EQ(printed, "Asset not found: models/poste.png\nAsset not found: ssets/models/poste.glb\n");
    EXPECT_FALSE(assets.find("nothing.png", true));
}

TEST_F(AssetsTest, FilesMadeAfterTheFirstLookupAreFound) {
    Assets assets(root / "bin");
    EXPECT_TRUE(assets.find("logo ulvo.png"));
    std::ofstream(root / "bin/assets/images/new.png") << "x";
    EXPECT_EQ(assets.find("new.png"), root / "bin/assets/images/new.png");
}

TEST(Texture, PixelsRowOrderAndRefill) {
    // 2 x 2 RGB, given top row first: red, green over blue, white.
    const std::uint8_t top_first[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    auto tex = Texture::from_pixels(2, 2, PixelFormat::RGB8, top_first, RowOrder::TopFirst);
    EXPECT_EQ(tex->texel(0, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));  // top left
    EXPECT_EQ(tex->texel(0, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // bottom left
    const auto v = tex->version();
    const auto* storage = tex->pixels().data();
    tex->set_pixels(top_first);  // bottom first: the first row is the bottom row
    EXPECT_EQ(tex->texel(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_GT(tex->version(), v);
    EXPECT_EQ(tex->pixels().data(), storage);  // refilled in place
    const std::uint8_t short_buffer[3] = {};
    EXPECT_THROW(tex->set_pixels(short_buffer), std::invalid_argument);
    EXPECT_THROW(Texture::create(0, 4, PixelFormat::RGB8), std::invalid_argument);
    EXPECT_THROW(Texture::load_file("/no/such/image.png"), std::runtime_error);
}

// --- picture sizes from file headers ---------------------------------------------------------------

namespace {

using quorvex::test_support::Bytes;
constexpr auto* be = &quorvex::test_support::big_endian_bytes;
constexpr auto* le = &quorvex::test_support::little_endian_bytes;

// The signature and the IHDR chunk alone: a header that claims a picture the file does not hold.
Bytes png(std::uint32_t w, std::uint32_t h) {
    return Bytes("\x89PNG\r\n\x1a\n", 8) + be(13, 4) + "IHDR" + be(w, 4) + be(h, 4) +
           Bytes("\x08\x02\0\0\0", 5) + be(0, 4);
}
// SOI, a JFIF segment, a fill byte, a Huffman table segment (its marker C4 is no frame), then the
// frame header `sof` with its sides.
Bytes jpeg(std::uint32_t w, std::uint32_t h, unsigned char sof = 0xC0) {
    return Bytes("\xFF\xD8", 2) + Bytes("\xFF\xE0", 2) + be(16, 2) + Bytes("JFIF\0\1\1\0\0\1\0\1\0\0", 14) +
           Bytes("\xFF\xFF\xC4", 3) + be(5, 2) + Bytes("\0\0\0", 3) + Bytes("\xFF", 1) +
           static_cast<char>(sof) + be(11, 2) + Bytes("\x08", 1) + be(h, 2) + be(w, 2) +
           Bytes("\x01\x01\x11\x00", 4);
}
// The file header and a DIB header of `dib` bytes (12: 16-bit sides; 40: 32-bit, height signed).
Bytes bmp(std::int32_t w, std::int32_t h, std::uint32_t dib = 40) {
    Bytes out = Bytes("BM", 2) + le(14 + dib, 4) + le(0, 4) + le(14 + dib, 4) + le(dib, 4);
    if (dib == 12)
        return out + le(static_cast<std::uint32_t>(w), 2) + le(static_cast<std::uint32_t>(h), 2) + le(1, 2) +
               le(24, 2);
    return out + le(static_cast<std::uint32_t>(w), 4) + le(static_cast<std::uint32_t>(h), 4) + le(1, 2) +
           le(24, 2) + Bytes(dib - 16, '\0');
}

// A RIFF file of one chunk: "VP8 " (a key frame's tag, the start code, the sides with their scale
// bits), "VP8L" (its signature and the sides less 1 in 14 bits each) or "VP8X" (its flags and the
// canvas's sides less 1 in 24 bits each).
Bytes webp(const char* chunk, const Bytes& data) {
    return "RIFF" + le(4 + 8 + static_cast<std::uint32_t>(data.size()), 4) + "WEBP" + chunk +
           le(static_cast<std::uint32_t>(data.size()), 4) + data;
}
Bytes webp_lossy(std::uint32_t w, std::uint32_t h, std::uint32_t frame_tag = 0x12) {
    return webp("VP8 ", le(frame_tag, 3) + Bytes("\x9D\x01\x2A", 3) + le(w, 2) + le(h, 2));
}
Bytes webp_lossless(std::uint32_t w, std::uint32_t h) {
    return webp("VP8L", Bytes("\x2F", 1) + le((w - 1) | (h - 1) << 14, 4) + Bytes(6, '\0'));
}
Bytes webp_extended(std::uint32_t w, std::uint32_t h) {
    return webp("VP8X", Bytes("\x10\0\0\0", 4) + le(w - 1, 3) + le(h - 1, 3));
}
// A TIFF in the byte order of `order` ("II" or "MM"), classic or BigTIFF, whose first directory
// follows its header (or lies at `directory`): its entries, each a tag, a type and a value.
struct TiffEntry {
    std::uint32_t tag, type;
    std::uint64_t value;
};
Bytes tiff(const char* order, bool big, const std::vector<TiffEntry>& entries,
           std::optional<std::uint64_t> directory = std::nullopt) {
    const bool little = order[0] == 'I';
    const auto n = [little](std::uint64_t v, int bytes) {
        Bytes out = le(static_cast<std::uint32_t>(v), std::min(bytes, 4));
        if (bytes == 8) out += le(static_cast<std::uint32_t>(v >> 32), 4);
        return little ? out : Bytes(out.rbegin(), out.rend());
    };
    const int place = big ? 8 : 4;
    Bytes out = Bytes(order, 2) + n(big ? 43 : 42, 2) + (big ? n(8, 2) + n(0, 2) : "");
    out += n(directory.value_or(out.size() + place), place) + n(entries.size(), big ? 8 : 2);
    for (const TiffEntry& e : entries) {
        const int value_bytes = e.type == 3 ? 2 : e.type == 16 ? 8 : 4;
        out += n(e.tag, 2) + n(e.type, 2) + n(1, place) + n(e.value, value_bytes) +
               Bytes(static_cast<std::size_t>(place - std::min(value_bytes, place)), '\0');
    }
    return out + n(0, place);
}
// The signature and file type boxes, then the header box with its ihdr (height, then width);
// `codestream_first` puts an empty codestream box before the header box.
Bytes jp2(std::uint32_t w, std::uint32_t h, bool codestream_first = false) {
    const Bytes start = Bytes("\0\0\0\x0CjP  \r\n\x87\n", 12) + be(20, 4) + "ftypjp2 " + be(0, 4) + "jp2 ";
    const Bytes header =
        be(30, 4) + "jp2h" + be(22, 4) + "ihdr" + be(h, 4) + be(w, 4) + Bytes("\0\3\7\7\0\0", 6);
    return start + (codestream_first ? be(8, 4) + "jp2c" : "") + header;
}
// A bare codestream's SOC and SIZ: the reference grid's sides and the picture's offset on it.
Bytes j2k(std::uint32_t grid_w, std::uint32_t grid_h, std::uint32_t left, std::uint32_t top) {
    return Bytes("\xFF\x4F\xFF\x51", 4) + be(41, 2) + be(0, 2) + be(grid_w, 4) + be(grid_h, 4) + be(left, 4) +
           be(top, 4) + be(grid_w, 4) + be(grid_h, 4) + be(0, 4) + be(0, 4);
}

// Radiance HDR's header: its name, a variable, the blank line and the resolution line.
Bytes hdr(const char* resolution) {
    return Bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n") + resolution + "\n";
}
// Sun raster's header: the magic number, the sides, 24 bits a pixel, no colour map.
Bytes sun_raster(std::uint32_t w, std::uint32_t h) {
    return Bytes("\x59\xA6\x6A\x95", 4) + be(w, 4) + be(h, 4) + be(24, 4) + be(0, 4) + be(1, 4) + be(0, 4) +
           be(0, 4);
}

// What loading a file gives: a texture, an error (no header, or a picture the decoder refuses), the
// refusal as too large before anything is decoded, or as too costly to decode.
enum class Load { texture, error, too_large, too_costly };

void expect_load(const fs::path& file, Load load, std::optional<ImageSize> size) {
    try {
        const auto texture = Texture::load_file(file);
        EXPECT_EQ(load, Load::texture);
        EXPECT_EQ((ImageSize{texture->width(), texture->height()}), size);
    } catch (const ImageTooLarge& e) {
        EXPECT_EQ(load, Load::too_large) << e.what();
        EXPECT_EQ(e.path(), file);
        EXPECT_EQ(e.size(), size);
    } catch (const ImageTooCostly& e) {
        EXPECT_EQ(load, Load::too_costly) << e.what();
        EXPECT_EQ(e.path(), file);
        EXPECT_EQ(e.size(), size);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(load, Load::error) << e.what();
    }
}

class PictureFiles : public testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("engine_pictures_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path write(const std::string& name, const Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }
};

}  // namespace

TEST_F(PictureFiles, HeadersGiveTheSizeAndLoadingRefusesPicturesOverTheLimitBeforeDecoding) {
    static_assert(MAX_TEXTURE_SIDE == 8192);
    // A header within the limit over a body that does not hold its picture is an error.
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ImageSize> size;
        Load load;
    };
    const Case cases[] = {
        {"png at the limit", png(8192, 8192), ImageSize{8192, 8192}, Load::error},
        {"png one over in width", png(8193, 1), ImageSize{8193, 1}, Load::too_large},
        {"png one over in height", png(1, 8193), ImageSize{1, 8193}, Load::too_large},
        {"png far over, tiny body", png(30000, 30000) + "IDAT", ImageSize{30000, 30000}, Load::too_large},
        {"png beyond its format's sides", png(0x80000000u, 1), std::nullopt, Load::error},
        {"png with a side of 0", png(0, 5), std::nullopt, Load::error},
        {"png cut in its IHDR", png(5, 5).substr(0, 20), std::nullopt, Load::error},
        {"jpeg at the limit", jpeg(8192, 4000), ImageSize{8192, 4000}, Load::error},
        {"jpeg just over", jpeg(4000, 8193), ImageSize{4000, 8193}, Load::too_large},
        {"jpeg progressive far over", jpeg(65535, 65535, 0xC2), ImageSize{65535, 65535}, Load::too_large},
        {"jpeg without a frame before its scan", Bytes("\xFF\xD8\xFF\xDA", 4) + be(2, 2), std::nullopt,
         Load::error},
        {"jpeg cut in a segment", jpeg(10, 10).substr(0, 30), std::nullopt, Load::error},
        {"jpeg of fill bytes", Bytes("\xFF\xD8", 2) + Bytes(5000, '\xFF'), std::nullopt, Load::error},
        {"jpeg with stray bytes before its tables, over",
         Bytes("\xFF\xD8\x12\x34\xFF\x00\x56", 7) + jpeg(9000, 10).substr(2), ImageSize{9000, 10},
         Load::too_large},
        {"bmp at the limit", bmp(8192, 8192), ImageSize{8192, 8192}, Load::error},
        {"bmp stored top first, over", bmp(100, -9000), ImageSize{100, 9000}, Load::too_large},
        {"bmp old header far over", bmp(60000, 60000, 12), ImageSize{60000, 60000}, Load::too_large},
        {"bmp of negative width", bmp(-5, 5), std::nullopt, Load::error},
        {"bmp cut in its DIB header", bmp(5, 5).substr(0, 20), std::nullopt, Load::error},
        {"pnm with a comment, over", "P6\n# made by hand\n8193 2\n255\n", ImageSize{8193, 2},
         Load::too_large},
        {"pnm text bitmap", "P1 3 2\n1 0 1\n0 1 0\n", ImageSize{3, 2}, Load::texture},
        {"pnm cut after its width", "P5 20", std::nullopt, Load::error},
        {"pam, over",
         "P7\n# made by hand\nHEIGHT 7\nDEPTH 3\nWIDTH  8193\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
         ImageSize{8193, 7}, Load::too_large},
        {"pam without its end", "P7\nWIDTH 4\nHEIGHT 4\n", std::nullopt, Load::error},
        {"pam without a height", "P7\nWIDTH 4\nENDHDR\n", std::nullopt, Load::error},
        {"pfm, over", "PF\n8193 2\n-1.0\n", ImageSize{8193, 2}, Load::too_large},
        {"pfm of one channel", "Pf\n20 30\n-1.0\n", ImageSize{20, 30}, Load::error},
        {"hdr rows first, over", hdr("-Y 9000 +X 20"), ImageSize{20, 9000}, Load::too_large},
        {"hdr columns first", hdr("+X 20 -Y 30"), ImageSize{20, 30}, Load::error},
        {"hdr without its resolution", hdr(""), std::nullopt, Load::error},
        {"hdr of another name", "#?OTHER\n\n-Y 4 +X 4\n", std::nullopt, Load::error},
        {"sun raster, over", sun_raster(8193, 4), ImageSize{8193, 4}, Load::too_large},
        {"sun raster within the limit", sun_raster(640, 480), ImageSize{640, 480}, Load::error},
        {"webp lossy, sides with scale bits", webp_lossy(100 | 0x4000, 8193 | 0x8000), ImageSize{100, 8193},
         Load::too_large},
        {"webp lossy, not a key frame", webp_lossy(100, 100, 0x13), std::nullopt, Load::error},
        {"webp lossless at its format's sides", webp_lossless(16384, 16384), ImageSize{16384, 16384},
         Load::too_large},
        {"webp lossless within the limit", webp_lossless(300, 20), ImageSize{300, 20}, Load::error},
        {"webp extended, over", webp_extended(9000, 20), ImageSize{9000, 20}, Load::too_large},
        {"webp extended cut in its chunk", webp_extended(9000, 20).substr(0, 26), std::nullopt, Load::error},
        {"webp of another chunk", webp("ANIM", Bytes(10, '\0')), std::nullopt, Load::error},
        {"tiff little-endian, short sides, over", tiff("II", false, {{256, 3, 8193}, {257, 3, 7}}),
         ImageSize{8193, 7}, Load::too_large},
        {"tiff big-endian, long sides, over", tiff("MM", false, {{254, 4, 0}, {256, 4, 640}, {257, 4, 9000}}),
         ImageSize{640, 9000}, Load::too_large},
        {"tiff big-endian, short sides", tiff("MM", false, {{257, 3, 48}, {256, 3, 64}}), ImageSize{64, 48},
         Load::error},
        {"bigtiff, 64-bit sides, over", tiff("II", true, {{256, 16, 20000}, {257, 3, 10}}),
         ImageSize{20000, 10}, Load::too_large},
        {"tiff without an ImageLength", tiff("II", false, {{256, 3, 64}}), std::nullopt, Load::error},
        {"tiff whose sides are fractions", tiff("II", false, {{256, 5, 64}, {257, 5, 64}}), std::nullopt,
         Load::error},
        {"tiff whose directory lies past its end", tiff("II", false, {{256, 3, 64}, {257, 3, 64}}, 4000),
         std::nullopt, Load::error},
        {"jp2, over", jp2(9000, 30), ImageSize{9000, 30}, Load::too_large},
        {"jp2 with its codestream before its header", jp2(64, 64, true), std::nullopt, Load::error},
        {"jp2 cut in its ihdr", jp2(64, 64).substr(0, 50), std::nullopt, Load::error},
        {"j2k codestream less its offset, over", j2k(9000, 300, 500, 100), ImageSize{8500, 200},
         Load::too_large},
        {"j2k with an offset past its grid", j2k(64, 64, 64, 0), std::nullopt, Load::error},
        {"not a picture", "not a picture at all", std::nullopt, Load::error},
        {"gif", "GIF89a\x01\x00\x01\x00", std::nullopt, Load::error},
        {"empty", "", std::nullopt, Load::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = write("picture", c.bytes);
        EXPECT_EQ(read_image_size(file), c.size);
        expect_load(file, c.load, c.size);
    }
    EXPECT_EQ(read_image_size(folder / "missing.png"), std::nullopt);
}

TEST_F(PictureFiles, EveryFormatLoadsAtTheSizeItsHeaderGivesInItsColours) {
    // A picture of 70 x 33 written by the image library in every format the header reader knows (a
    // JPEG 2000 encoder's six resolutions need 32 pixels on a side), each file's kind told by the
    // bytes at a place in it (WebP: its first chunk). Its colour, RGB (30, 20, 10) or grey 200 with
    // alpha 128 where it has one, comes back as 8-bit RGBA, close where the format loses some.
    const cv::Mat colour(33, 70, CV_8UC3, cv::Scalar(10, 20, 30));
    const cv::Mat grey(33, 70, CV_8UC1, cv::Scalar(200));
    const cv::Mat see_through(33, 70, CV_8UC4, cv::Scalar(10, 20, 30, 128));
    cv::Mat real;  // radiance and float maps hold 0 to 1
    colour.convertTo(real, CV_32FC3, 1.0 / 255.0);
    using Rgba = std::array<int, 4>;
    constexpr Rgba COLOUR{30, 20, 10, 255};
    constexpr Rgba GREY{200, 200, 200, 255};
    constexpr Rgba BLACK_AND_WHITE{255, 255, 255, 255};
    struct Format {
        const char* name;
        const char* ending;
        const cv::Mat* picture;
        std::vector<int> options;
        Bytes kind;
        std::size_t kind_at;
        Rgba texel;
        int tolerance;
    };
    const Format formats[] = {
        {"png", ".png", &colour, {}, "IHDR", 12, COLOUR, 0},
        {"jpeg", ".jpg", &colour, {}, "\xFF\xD8", 0, COLOUR, 3},
        {"bmp", ".bmp", &colour, {}, "BM", 0, COLOUR, 0},
        {"ppm", ".ppm", &colour, {}, "P6", 0, COLOUR, 0},
        {"pgm", ".pgm", &grey, {}, "P5", 0, GREY, 0},
        {"pbm", ".pbm", &grey, {}, "P4", 0, BLACK_AND_WHITE, 0},
        {"pam", ".pam", &colour, {}, "P7", 0, COLOUR, 0},
        {"pfm", ".pfm", &real, {}, "PF", 0, COLOUR, 1},
        {"hdr", ".hdr", &real, {}, "#?RADIANCE", 0, COLOUR, 1},
        {"sun raster", ".ras", &colour, {}, "\x59\xA6\x6A\x95", 0, COLOUR, 0},
        {"webp lossy", ".webp", &colour, {cv::IMWRITE_WEBP_QUALITY, 90}, "VP8 ", 12, COLOUR, 4},
        {"webp lossless", ".webp", &colour, {cv::IMWRITE_WEBP_QUALITY, 101}, "VP8L", 12, COLOUR, 0},
        {"webp lossy with alpha",
         ".webp",
         &see_through,
         {cv::IMWRITE_WEBP_QUALITY, 90},
         "VP8X",
         12,
         Rgba{30, 20, 10, 128},
         4},
        {"tiff", ".tif", &colour, {}, "II*", 0, COLOUR, 0},
        {"jp2", ".jp2", &colour, {}, "jP  ", 4, COLOUR, 1},
    };
    const auto read_all = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const auto expect_picture = [](const fs::path& file, Rgba texel, int tolerance) {
        EXPECT_EQ(read_image_size(file), (ImageSize{70, 33}));
        const auto texture = Texture::load_file(file);
        EXPECT_EQ((ImageSize{texture->width(), texture->height()}), (ImageSize{70, 33}));
        const auto got = texture->texel(35, 16);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], texel[i], tolerance) << "channel " << i;
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const auto file = folder / (std::string("picture") + f.ending);
        ASSERT_TRUE(cv::imwrite(file.string(), *f.picture, f.options));
        ASSERT_EQ(read_all(file).substr(f.kind_at, f.kind.size()), f.kind);
        expect_picture(file, f.texel, f.tolerance);
    }
    // A bare codestream: the contents of the JP2 file's last box, "jp2c".
    const Bytes jp2_file = read_all(folder / "picture.jp2");
    const std::size_t box = jp2_file.rfind("jp2c");
    ASSERT_NE(box, Bytes::npos);
    expect_picture(write("picture.j2k", jp2_file.substr(box + 4)), COLOUR, 1);
}

TEST_F(PictureFiles, DecodingStaysWithinWhatAPictureOfItsSizeNeeds) {
    using quorvex::test_support::j2k_of_tiles;
    using quorvex::test_support::jp2_of;
    using quorvex::test_support::png_of_zeros;
    using quorvex::test_support::progressive_jpeg;
    using quorvex::test_support::tiff_of_tiles;
    // Small files whose fields make the decoder run on or ask for gigabytes, each refused at its
    // bound (which of the two comes first depends on the machine), beside files of data past their
    // pictures' need that cost little, and load. After each, the next picture loads.
    struct Case {
        const char* name;
        Bytes bytes;
        ImageSize size;
        Load load;
    };
    const Case cases[] = {
        {"tiff of 16 x 16 in a tile of 16384 x 16368",
         tiff_of_tiles(16, 16, 16384, 16368),
         {16, 16},
         Load::too_costly},
        {"j2k of 255 x 255 in 65025 tiles", j2k_of_tiles(255, 255, 1, 1), {255, 255}, Load::too_costly},
        {"jp2 of 255 x 255 in 65025 tiles of 30 components",
         jp2_of(j2k_of_tiles(255, 255, 1, 30), 255, 255, 30),
         {255, 255},
         Load::too_costly},
        {"jpeg of 4096 x 4096 in 20000 scans, a stray byte after its tables",
         progressive_jpeg(4096, 4096, 20000, 1),
         {4096, 4096},
         Load::too_costly},
        {"jpeg of 40 x 20 in 1001 scans", progressive_jpeg(40, 20, 1001), {40, 20}, Load::texture},
        {"jpeg with two stray bytes before its frame header",
         progressive_jpeg(40, 20, 2, 0, 2),
         {40, 20},
         Load::texture},
        {"png of a MiB of zeros after its rows",
         png_of_zeros(16, 16, false, 16 * 49 + (1 << 20)),
         {16, 16},
         Load::texture},
    };
    const auto plain = folder / "plain.png";
    ASSERT_TRUE(cv::imwrite(plain.string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = write("picture", c.bytes);
        EXPECT_EQ(read_image_size(file), c.size);
        expect_load(file, c.load, c.size);
        EXPECT_EQ(Texture::load_file(plain)->width(), 4);
    }
}

TEST_F(PictureFiles, ADecoderThatDiedIsStartedAgainForTheNextPicture) {
    const auto plain = folder / "plain.png";
    ASSERT_TRUE(cv::imwrite(plain.string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    ASSERT_EQ(Texture::load_file(plain)->width(), 4);
    // The decoder: this process's child of that name.
    std::vector<pid_t> decoders;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::ifstream name(fs::path("/proc") / std::to_string(child) / "comm");
            std::string comm;
            if (std::getline(name, comm) && std::string("quorvex_picture_decoder").starts_with(comm))
                decoders.push_back(child);
        }
    }
    ASSERT_EQ(decoders.size(), 1u);
    ASSERT_EQ(::kill(decoders[0], SIGKILL), 0);
    // Gone once it is a zombie, which its parent, the engine, has not yet waited for.
    ASSERT_TRUE(quorvex::waiting::until([&] {
        std::ifstream stat(fs::path("/proc") / std::to_string(decoders[0]) / "stat");
        std::string pid, comm, state;
        return !(stat >> pid >> comm >> state) || state == "Z";
    }));
    const auto texture = Texture::load_file(plain);
    EXPECT_EQ(texture->texel(0, 0), (std::array<std::uint8_t, 4>{3, 2, 1, 255}));
}

TEST(PictureDecoder, AMissingDecoderProgramIsAnErrorOfItsOwn) {
    const auto picture =
        fs::temp_directory_path() / ("decoder_missing_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(cv::imwrite(picture.string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    detail::PictureDecoder decoder(fs::temp_directory_path() / "no_such_decoder_program");
    try {
        decoder.decode(picture, {ImageFormat::Png, {4, 4}});
        ADD_FAILURE() << "decoded without a decoder program";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot start the picture decoder"), std::string::npos)
            << e.what();
    }
    fs::remove(picture);
}
