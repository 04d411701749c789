// Writing JSON string literals: the byte scanning both answer writers share, and a writer that
// escapes and checks UTF-8 in the same pass, for texts that must be valid rather than mended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace velmor::common {

// True for a byte that a JSON string takes as it is: printable ASCII except quote and backslash.
inline bool is_plain_json_byte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The index of the first byte from `at` on that is not plain. Eight bytes are tested at once: a
// block is skipped only when none of its bytes is a control character, a quote, a backslash or
// part of a multi-byte character (a block that might hold one is looked at byte by byte).
inline std::size_t skip_plain_json(std::string_view text, std::size_t at) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    while (text.size() - at >= 8) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + at, sizeof block);
        const std::uint64_t special = (block & highs) | ((block - ones * 0x20) & ~block & highs) |
                                      has_zero_byte(block ^ (ones * '"')) |
                                      has_zero_byte(block ^ (ones * '\\'));
        if (special != 0) break;
        at += 8;
    }
    while (at < text.size() && is_plain_json_byte(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// Appends the escape of one byte that is not plain and not part of a multi-byte character.
inline void append_json_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    if (c == '"') {
        out.append("\\\"");
    } else if (c == '\\') {
        out.append("\\\\");
    } else {
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escape, sizeof escape);
    }
}

// Appends `text` as a quoted JSON string (quotes and backslashes escaped, control characters as
// \u00XX, multi-byte characters unchanged) and gives true; at the first byte that is not part of
// valid UTF-8 it stops and gives false, leaving `out` with a partial literal the caller drops.
inline bool append_valid_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i = skip_plain_json(text, i);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) return false;
            i += length;
            continue;
        }
        out.append(text.substr(run, i - run));
        append_json_escape(out, c);
        ++i;
        run = i;
    }
    out.append(text.substr(run));
    out.push_back('"');
    return true;
}

}  // namespace velmor::common
