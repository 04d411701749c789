// RGBA to network-order ARGB conversion for the tray icon.
#include "platform/tray/icon_pixmap.hpp"

#include <cstddef>

namespace velmor::tray {

std::expected<IconPixmap, std::string> icon_pixmap_from_rgba(std::span<const std::uint8_t> rgba,
                                                             int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::unexpected("tray icon: the image size " + std::to_string(width) + "x" +
                               std::to_string(height) + " is not valid");
    }
    // The sides are widened before multiplying so large sides cannot overflow int; a 32x32 image
    // needs 4096 bytes.
    const std::size_t expected_bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != expected_bytes) {
        return std::unexpected("tray icon: the image has " + std::to_string(rgba.size()) +
                               " bytes, a " + std::to_string(width) + "x" + std::to_string(height) +
                               " RGBA image has " + std::to_string(expected_bytes));
    }
    // The output is sized up front, so the indexed writes below stay inside it.
    IconPixmap pixmap{width, height, std::vector<std::uint8_t>(expected_bytes)};
    // Each 4-byte step is one pixel: the RGBA bytes (255, 0, 0, 128) become the ARGB bytes (128,
    // 255, 0, 0).
    for (std::size_t at = 0; at < expected_bytes; at += 4) {
        pixmap.argb[at] = rgba[at + 3];
        pixmap.argb[at + 1] = rgba[at];
        pixmap.argb[at + 2] = rgba[at + 1];
        pixmap.argb[at + 3] = rgba[at + 2];
    }
    return pixmap;
}

}  // namespace velmor::tray
