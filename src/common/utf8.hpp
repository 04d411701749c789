// Strict UTF-8 reading (shortest forms only, no surrogates, nothing above U+10FFFF): decoding one
// character at a time, describing the first bad sequence, and replacing bad sequences.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::common {

// Where a text stops being valid UTF-8.
struct Utf8Error {
    // Byte index of the first byte of the bad sequence; everything before it is valid.
    std::size_t valid_up_to = 0;
    // Length of the longest prefix of that sequence that can start no valid character (1 to 3);
    // none when the text ends inside a sequence that was valid so far.
    std::optional<std::size_t> error_len;
};

// One step of decoding at a byte index: a character and its length, or the bad sequence there.
struct Utf8Step {
    bool valid = false;
    char32_t code_point = 0;
    // Bytes of the character, or of the bad sequence (all remaining bytes when it is incomplete).
    std::size_t length = 0;
    // For a bad sequence: as in Utf8Error.
    std::optional<std::size_t> error_len;
};

// `pos` must be less than bytes.size().
Utf8Step decode_utf8_at(std::string_view bytes, std::size_t pos);

// The length of the valid character at `pos` (less than bytes.size()), or 0 when a bad sequence
// starts there.
inline std::size_t utf8_char_length(std::string_view bytes, std::size_t pos) {
    const Utf8Step step = decode_utf8_at(bytes, pos);
    return step.valid ? step.length : 0;
}

// `bytes` with each bad sequence (the longest beginning of a character that fits, or one byte)
// replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// None when `bytes` is entirely valid UTF-8.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);

// "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from index
// I".
std::string utf8_error_text(const Utf8Error& error);

}  // namespace velmor::common
