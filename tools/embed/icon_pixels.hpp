// Decodes the window icon's PNG into the raw pixels stored in the program.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace velmor::embed {

inline constexpr unsigned icon_size = 32;

// The image as 32 x 32 pixels of red, green, blue, alpha (not premultiplied), rows top to
// bottom: 4096 bytes. Any PNG colour type is accepted; any other size is refused.
std::expected<std::vector<std::uint8_t>, std::string> read_icon_rgba(
    const std::filesystem::path& png);

}  // namespace velmor::embed
