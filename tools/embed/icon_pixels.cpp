// PNG decoding through libpng's simplified interface, which converts every colour type to RGBA.
#include "icon_pixels.hpp"

#include <png.h>

namespace velmor::embed {

namespace {

// Owns the decoder state of a png_image; png_image_free may be called more than once.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    ~PngImage() { png_image_free(&image); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_icon_rgba(
    const std::filesystem::path& png) {
    PngImage decoder;
    if (png_image_begin_read_from_file(&decoder.image, png.c_str()) == 0) {
        return std::unexpected("cannot read icon " + png.string() + ": " + decoder.image.message);
    }
    if (decoder.image.width != icon_size || decoder.image.height != icon_size) {
        return std::unexpected("icon " + png.string() + " is " +
                               std::to_string(decoder.image.width) + " x " +
                               std::to_string(decoder.image.height) + " pixels, not 32 x 32");
    }
    decoder.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(decoder.image));
    if (png_image_finish_read(&decoder.image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return std::unexpected("cannot decode icon " + png.string() + ": " + decoder.image.message);
    }
    return pixels;
}

}  // namespace velmor::embed
