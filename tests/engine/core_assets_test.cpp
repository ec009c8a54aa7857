// Asset lookup by file name and by sub-path below a root folder, textures by name, and the sizes of
// pictures read from their file headers.
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/texture.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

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

using Bytes = std::string;

Bytes be(std::uint32_t v, int n) {
    Bytes out;
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}
Bytes le(std::uint32_t v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}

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
    // What loading gives: a texture, an error (no header, or a header within the limit over a body
    // that does not hold its picture), or the refusal for the size, before anything is decoded.
    enum class Load { texture, error, too_large };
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
        {"bmp at the limit", bmp(8192, 8192), ImageSize{8192, 8192}, Load::error},
        {"bmp stored top first, over", bmp(100, -9000), ImageSize{100, 9000}, Load::too_large},
        {"bmp old header far over", bmp(60000, 60000, 12), ImageSize{60000, 60000}, Load::too_large},
        {"bmp of negative width", bmp(-5, 5), std::nullopt, Load::error},
        {"bmp cut in its DIB header", bmp(5, 5).substr(0, 20), std::nullopt, Load::error},
        {"pnm with a comment, over", "P6\n# made by hand\n8193 2\n255\n", ImageSize{8193, 2},
         Load::too_large},
        {"pnm text bitmap", "P1 3 2\n1 0 1\n0 1 0\n", ImageSize{3, 2}, Load::texture},
        {"pnm cut after its width", "P5 20", std::nullopt, Load::error},
        {"not a picture", "not a picture at all", std::nullopt, Load::error},
        {"gif", "GIF89a\x01\x00\x01\x00", std::nullopt, Load::error},
        {"empty", "", std::nullopt, Load::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = write("picture", c.bytes);
        EXPECT_EQ(read_image_size(file), c.size);
        try {
            const auto texture = Texture::load_file(file);
            EXPECT_EQ(c.load, Load::texture);
            EXPECT_EQ((ImageSize{texture->width(), texture->height()}), c.size);
        } catch (const ImageTooLarge& e) {
            EXPECT_EQ(c.load, Load::too_large) << e.what();
            EXPECT_EQ(e.path(), file);
            EXPECT_EQ(e.size(), c.size);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.load, Load::error) << e.what();
        }
    }
    EXPECT_EQ(read_image_size(folder / "missing.png"), std::nullopt);
}

TEST_F(PictureFiles, TheHeaderSizeIsTheSizeTheDecoderGives) {
    // A picture of 37 x 19 written by the image library in every format the header reader knows.
    const cv::Mat colour(19, 37, CV_8UC3, cv::Scalar(10, 20, 30));
    const cv::Mat grey(19, 37, CV_8UC1, cv::Scalar(200));
    const std::pair<const char*, const cv::Mat*> formats[] = {
        {".png", &colour}, {".jpg", &colour}, {".bmp", &colour},
        {".ppm", &colour}, {".pgm", &grey},   {".pbm", &grey},
    };
    for (const auto& [ending, picture] : formats) {
        SCOPED_TRACE(ending);
        const auto file = folder / (std::string("picture") + ending);
        ASSERT_TRUE(cv::imwrite(file.string(), *picture));
        EXPECT_EQ(read_image_size(file), (ImageSize{37, 19}));
        const auto texture = Texture::load_file(file);
        EXPECT_EQ(texture->width(), 37);
        EXPECT_EQ(texture->height(), 19);
    }
}
