// Textures: images drawn on models, from image files (OpenCV) or from raw bytes refilled in place.
// Owns: the CPU copy of the pixels (first row = bottom row of the picture on a model, as GL reads
// it), the filter, and a version that tells the renderer to re-upload into the same GPU texture.
// Never touches GL.
#pragma once

#include "quorvex/engine/detail/gpu_slot.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quorvex::engine {

namespace detail {
class Renderer;
}

enum class PixelFormat { R8, RGB8, RGBA8 };
int channels_of(PixelFormat format);

enum class TextureFilter {
    Nearest,
    Linear,
    Trilinear,  // minified through mipmaps, magnified linearly
};

// The longest side of a picture that Texture::load_file takes: what one texture holds on the GL
// drivers the renderer runs on (llvmpipe's hold 16384), and far more than the few hundred pixels
// that a picture on a model or on the overlay covers on screen.
inline constexpr int MAX_TEXTURE_SIDE = 8192;

struct ImageSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The size of the picture in a PNG, JPEG, BMP, PNM, WebP, TIFF or JPEG 2000 file (a JP2 file or a
// bare codestream), read from the file's header alone: nothing of the picture is decoded, and a
// file of any length is looked at only in its first segments (a TIFF in its first directory too).
// Nothing when the file cannot be read, is none of these, or its header is cut short or gives a
// side of 0.
std::optional<ImageSize> read_image_size(const std::filesystem::path& path);

// Whether the data of a picture file stays within what a picture of its header's size needs. The
// size bounds the picture, not the work of decoding it: the compressed stream of a PNG's rows may go
// on after them with gigabytes of zeros from a few megabytes, which the decoder inflates to the
// stream's end, and a JPEG may hold hundreds of thousands of scans of a few bytes, each a pass over
// the whole picture. False for a PNG whose stream inflates to more than twice the bytes of its rows
// and for a JPEG of more than a thousand scans; true for any other file, and where the data breaks
// off or is broken (which the decoder reports). Reads the PNG's compressed rows, inflating at most
// twice what they hold, or the whole JPEG.
bool image_data_fits(const std::filesystem::path& path);

// Texture::load_file's refusal of a picture, before any of it is decoded: larger than
// MAX_TEXTURE_SIDE on a side, or of a size within it but with data far beyond what that size needs
// (image_data_fits).
class ImageTooLarge : public std::runtime_error {
public:
    enum class Excess { Side, Data };
    ImageTooLarge(const std::filesystem::path& path, ImageSize size, Excess excess = Excess::Side);
    const std::filesystem::path& path() const { return path_; }
    ImageSize size() const { return size_; }
    Excess excess() const { return excess_; }

private:
    std::filesystem::path path_;
    ImageSize size_;
    Excess excess_;
};

// Order of the rows in a byte buffer handed to a texture.
enum class RowOrder {
    BottomFirst,  // the first row becomes the texture's bottom row
    TopFirst,     // the first row is the top of the picture (image files), shown upright
};

class Texture {
public:
    // Zero-filled texture of the given size; throws std::invalid_argument for a size below 1.
    Texture(int width, int height, PixelFormat format);

    static std::shared_ptr<Texture> create(int width, int height, PixelFormat format);
    static std::shared_ptr<Texture> from_pixels(int width, int height, PixelFormat format,
                                                std::span<const std::uint8_t> pixels,
                                                RowOrder order = RowOrder::BottomFirst);
    // Reads a PNG, JPEG, BMP, PNM, WebP, TIFF or JPEG 2000 file, shown upright on a model. Its size
    // comes first, from its header (read_image_size), then its data against that size
    // (image_data_fits): a picture larger than MAX_TEXTURE_SIDE on a side, or with far more data
    // than its size needs, throws ImageTooLarge, and a file that is none of these, or whose header
    // is cut short, std::runtime_error, all before anything is decoded; so does a picture that
    // cannot be decoded.
    static std::shared_ptr<Texture> load_file(const std::filesystem::path& path);
    // An image file found by the asset lookup, loaded once per file and shared; a miss prints one
    // console line and gives nullptr.
    static std::shared_ptr<Texture> find(std::string_view name);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool has_alpha() const { return has_alpha_; }
    // Refills the texture in place (no reallocation, here or on the GPU). `pixels` must hold
    // exactly width * height * channels bytes; throws std::invalid_argument otherwise.
    void set_pixels(std::span<const std::uint8_t> pixels, RowOrder order = RowOrder::BottomFirst);
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    // Direct write access for producers that fill parts of the texture (a glyph atlas);
    // call mark_changed() afterwards so that the renderer uploads again.
    std::span<std::uint8_t> pixels_for_writing() {
        opaque_ = format_ != PixelFormat::RGBA8;
        return pixels_;
    }
    void mark_changed() { ++version_; }
    // Colour of one texel (x from the left, y from the bottom), components 0..255.
    std::array<std::uint8_t, 4> texel(int x, int y) const;
    TextureFilter filter() const { return filter_; }
    void set_filter(TextureFilter filter);
    std::uint64_t version() const { return version_; }
    // Unique among the process's meshes and textures.
    std::uint64_t serial() const { return serial_; }

private:
    friend class detail::Renderer;
    int width_;
    int height_;
    PixelFormat format_;
    bool has_alpha_ = false;
    // Every texel's alpha is known to be 1 (not so for RGBA texels not yet set, or written directly):
    // the renderer draws such a texture unblended where its colour is opaque too.
    bool opaque_ = false;
    TextureFilter filter_ = TextureFilter::Linear;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
    std::uint64_t serial_ = detail::next_resource_serial();
    mutable detail::GpuSlot gpu_{detail::GpuKind::Texture};
    mutable std::uint64_t uploaded_version_ = 0;
    mutable TextureFilter uploaded_filter_ = TextureFilter::Linear;
};

}  // namespace quorvex::engine
