// Compresses one file into the brotli stream stored in the program.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velmor::embed {

// Quality 11, 22-bit window: the smallest stream, decoded by any standard decoder.
std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> plain);

}  // namespace velmor::embed
