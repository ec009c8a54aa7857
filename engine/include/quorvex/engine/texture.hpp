// Textures: images drawn on models, from image files (OpenCV) or from raw bytes refilled in place.
// Owns: the CPU copy of the pixels (first row = bottom row of the picture on a model, as GL reads
// it), the filter, and a version that tells the renderer to re-upload into the same GPU texture.
// Never touches GL.
#pragma once

#include "quorvex/engine/detail/gpu_slot.hpp"

#include <array>
#include <chrono>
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

// The kinds of picture file that Texture::load_file reads: those the image library decodes.
enum class ImageFormat { Png, Jpeg, Bmp, Pnm, WebP, Tiff, Jpeg2000, RadianceHdr, SunRaster };

struct ImageHeader {
    ImageFormat format;
    ImageSize size;
};

// The kind and size of the picture in a PNG, JPEG, BMP, PNM (PAM and PFM too), WebP, TIFF, JPEG
// 2000 (a JP2 file or a bare codestream), Radiance HDR or Sun raster file, read from the file's
// header alone: nothing of the picture is decoded, and a file of any length is looked at only in
// its first segments (a TIFF in its first directory too). Nothing when the file cannot be read, is
// none of these, or its header is cut short or gives a side of 0.
std::optional<ImageHeader> read_image_header(const std::filesystem::path& path);
// The size alone.
std::optional<ImageSize> read_image_size(const std::filesystem::path& path);

// Texture::load_file's refusal of a picture larger than MAX_TEXTURE_SIDE on a side, from its header
// and before any of it is decoded.
class ImageTooLarge : public std::runtime_error {
public:
    ImageTooLarge(const std::filesystem::path& path, ImageSize size);
    const std::filesystem::path& path() const { return path_; }
    ImageSize size() const { return size_; }

private:
    std::filesystem::path path_;
    ImageSize size_;
};

// What decoding one picture file may take: Texture::load_file gives a picture the bounds that a
// picture of its header's kind and size needs, whatever its other fields say.
struct DecodeBounds {
    std::chrono::milliseconds time{0};
    std::uint64_t memory_bytes = 0;
};

// Texture::load_file's refusal of a picture whose decoding went past one of its bounds: it ran
// longer, or needed more memory, than a picture of its header's kind and size needs.
class ImageTooCostly : public std::runtime_error {
public:
    enum class Bound { Time, Memory };
    ImageTooCostly(const std::filesystem::path& path, ImageSize size, Bound bound, DecodeBounds bounds);
    const std::filesystem::path& path() const { return path_; }
    ImageSize size() const { return size_; }
    Bound bound() const { return bound_; }
    DecodeBounds bounds() const { return bounds_; }

private:
    std::filesystem::path path_;
    ImageSize size_;
    Bound bound_;
    DecodeBounds bounds_;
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
    // Reads a picture file of a format read_image_size knows, shown upright on a model. Its size
    // comes first, from its header: a picture larger than MAX_TEXTURE_SIDE on a side throws
    // ImageTooLarge, and a file of no known header std::runtime_error, before anything is decoded.
    // The decoding runs in the picture decoder program beside the executable, within the bounds of
    // that size: past one it throws ImageTooCostly; a picture that cannot be decoded, or a decoder
    // that cannot be started or that stops, std::runtime_error.
    static std::shared_ptr<Texture> load_file(const std::filesystem::path& path);
    // Starts the picture decoder program now, without waiting for it, so that it has loaded the
    // image library by the first picture (load_file starts it otherwise). Reports nothing.
    static void start_decoder();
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
