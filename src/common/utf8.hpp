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

// Length of the valid UTF-8 sequence starting at `at` (whose first byte is 0x80 or above), or 0
// when the bytes there are not one: overlong forms, surrogates and values above U+10FFFF are
// refused.
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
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
