// The tray icon's image as the notification area expects it: 32-bit ARGB pixels in network
// byte order, converted from the RGBA bytes the program carries.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velmor::tray {

struct IconPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;  // A, R, G, B per pixel, rows top to bottom
};

// Any thread. Reorders each pixel's R, G, B, A bytes into A, R, G, B. Fails when `rgba` does not
// hold exactly width x height pixels or a side is not positive.
std::expected<IconPixmap, std::string> icon_pixmap_from_rgba(std::span<const std::uint8_t> rgba,
                                                             int width, int height);

}  // namespace velmor::tray
