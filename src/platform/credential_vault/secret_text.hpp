// Checks on a secret's text: strict UTF-8, and its length as the UTF-16 code units that some
// storages count.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor::platform {

// True when `bytes` is entirely valid UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF). An empty text and U+0000 are valid.
bool is_utf8(std::string_view bytes);

// The number of UTF-16 code units of a valid UTF-8 text: one per character, two for a character
// outside the Basic Multilingual Plane.
std::size_t utf16_length(std::string_view utf8);

}  // namespace velmor::platform
