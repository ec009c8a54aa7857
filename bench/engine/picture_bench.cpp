// Picture loading benchmarks (no display needed): Texture::load_file of a file written once into a
// temporary folder, what a fence logo or the pitcher's photo costs at start-up. Every picture is
// decoded by the picture decoder program, started by the first.
//   BM_LoadPicture/png_100        a 100 x 100 PNG, its rows alone
//   BM_LoadPicture/png_512        a 512 x 512 PNG of a gradient with noise
//   BM_LoadPicture/png_photo      a 1920 x 1080 PNG of a gradient with noise
//   BM_LoadPicture/jpeg_photo     the same picture as a JPEG
//   BM_LoadPicture/png_100_zeros  the 100 x 100 PNG with 256 MiB of zeros after its rows in its
//                                 compressed stream (a 260 KB file), which the decoder inflates
//   BM_LoadPicture/tiff_tile      a TIFF of 16 x 16 in a tile of 16384 x 16368, cut off at its
//                                 memory bound
//   BM_LoadPicture/j2k_tiles      a JPEG 2000 codestream of 255 x 255 in 65025 tiles
//   BM_LoadPicture/jpeg_scans     a progressive 4096 x 4096 JPEG of 20000 scans, cut off at its
//                                 time bound (3.7 s an iteration)
//   BM_LoadPicture/<path>         a file given by --picture=<path> (the option may come again)
// A picture refused for its size or for what its decoding took counts as loaded (the time is the
// refusal's); any other failure ends its benchmark with the error.
#include "quorvex/engine/texture.hpp"

#include "picture_bytes.hpp"
#include "temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace eng = quorvex::engine;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t ZEROS_AFTER_ROWS = std::size_t{256} << 20;
constexpr int PHOTO_WIDTH = 1920;
constexpr int PHOTO_HEIGHT = 1080;

// The files, in a folder of their own, removed at the end.
class Files {
public:
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    fs::path write(const std::string& name, const cv::Mat& picture) const {
        cv::imwrite((folder_ / name).string(), picture);
        return folder_ / name;
    }

private:
    quorvex::test_support::TempDir folder_;
};

// A gradient with noise, which compresses as a photo does.
cv::Mat photo(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x / 8), static_cast<uchar>(y / 5), 90);
    cv::Mat noise(picture.size(), CV_8UC3);
    cv::randn(noise, 0, 12);
    picture += noise;
    return picture;
}

void BM_LoadPicture(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(eng::Texture::load_file(file));
        } catch (const eng::ImageTooLarge&) {
        } catch (const eng::ImageTooCostly&) {
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace pictures = quorvex::test_support;
    constexpr std::size_t ROWS_100 = 100 * (1 + 300);
    const Files files;
    const cv::Mat picture = photo(PHOTO_WIDTH, PHOTO_HEIGHT);
    std::vector<std::pair<std::string, fs::path>> cases = {
        {"png_100", files.write("rows.png", pictures::png_of_zeros(100, 100, false, ROWS_100))},
        {"png_512", files.write("square.png", photo(512, 512))},
        {"png_photo", files.write("photo.png", picture)},
        {"jpeg_photo", files.write("photo.jpg", picture)},
        {"png_100_zeros", files.write("zeros.png", pictures::png_of_zeros(
                                                       100, 100, false, ROWS_100 + ZEROS_AFTER_ROWS, 65536))},
        {"tiff_tile", files.write("tile.tif", pictures::tiff_of_tiles(16, 16, 16384, 16368))},
        {"j2k_tiles", files.write("tiles.j2k", pictures::j2k_of_tiles(255, 255, 1, 1))},
        {"jpeg_scans", files.write("scans.jpg", pictures::progressive_jpeg(4096, 4096, 20000, 1))},
    };
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--picture=", 0) == 0)
            cases.emplace_back(arg.substr(10), arg.substr(10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    for (const auto& [name, file] : cases)
        benchmark::RegisterBenchmark(("BM_LoadPicture/" + name).c_str(), BM_LoadPicture, file)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
