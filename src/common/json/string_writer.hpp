// Writing a text as a quoted JSON string under a named policy: what becomes of bytes that are not
// valid UTF-8 (kept, replaced by U+FFFD, or refused) and how control characters are escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace velmor::json {

enum class BadUtf8 {
    keep,     // written as they are: the text goes out exactly as given
    replace,  // each byte outside valid UTF-8 as \ufffd
    refuse,   // append_string stops and gives false
};

enum class ControlEscape {
    short_form,  // \b \f \n \r \t where JSON has them, else \u00xx
    hex_form,    // always \u00xx
};

// A policy is a type of its own, so that the writing loop is compiled for each one and tests
// nothing at run time that the policy already decides.
template <BadUtf8 bad_utf8_rule, ControlEscape control_rule>
struct StringPolicy {
    static constexpr BadUtf8 bad_utf8 = bad_utf8_rule;
    static constexpr ControlEscape controls = control_rule;
};

// Texts from the user or read from the service, written back unchanged: request bodies, values.
inline constexpr StringPolicy<BadUtf8::keep, ControlEscape::short_form> as_given{};
// Texts for a page, which must always get valid JSON: the answers of commands.
inline constexpr StringPolicy<BadUtf8::replace, ControlEscape::hex_form> mended{};
// Texts that are wrong when not valid UTF-8: the word list written straight from the rows.
inline constexpr StringPolicy<BadUtf8::refuse, ControlEscape::hex_form> valid_only{};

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

namespace detail {

// The short escape letter of a control character, or 0 when it has none.
inline char short_escape(unsigned char c) {
    switch (c) {
        case '\b':
            return 'b';
        case '\f':
            return 'f';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        default:
            return 0;
    }
}

// Appends the escape of one ASCII byte that is not plain.
template <ControlEscape controls>
void append_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    if (c == '"') {
        out.append("\\\"");
    } else if (c == '\\') {
        out.append("\\\\");
    } else if (const char letter = controls == ControlEscape::short_form ? short_escape(c) : 0;
               letter != 0) {
        const char escape[] = {'\\', letter};
        out.append(escape, sizeof escape);
    } else {
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escape, sizeof escape);
    }
}

}  // namespace detail

// Appends `text` as a quoted JSON string: quotes and backslashes escaped, control characters as
// the policy says, valid multi-byte characters unchanged. Under valid_only it gives true, or false
// at the first byte outside valid UTF-8, leaving `out` with a partial literal the caller drops.
template <BadUtf8 bad_utf8, ControlEscape controls>
auto append_string(std::string& out, std::string_view text,
                   StringPolicy<bad_utf8, controls> /*policy*/) {
    out.push_back('"');
    // Bytes that need nothing are copied in runs, so plain text costs one append per run.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i = skip_plain_json(text, i);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if constexpr (bad_utf8 == BadUtf8::keep) {
                ++i;
                continue;
            } else {
                const std::size_t length = common::utf8_sequence_length(text, i);
                if (length != 0) {
                    i += length;
                    continue;
                }
                if constexpr (bad_utf8 == BadUtf8::refuse) {
                    return false;
                } else {
                    out.append(text.substr(run, i - run));
                    out.append("\\ufffd");
                    ++i;
                    run = i;
                    continue;
                }
            }
        }
        out.append(text.substr(run, i - run));
        detail::append_escape<controls>(out, c);
        ++i;
        run = i;
    }
    out.append(text.substr(run));
    out.push_back('"');
    if constexpr (bad_utf8 == BadUtf8::refuse) return true;
}

// The exact size append_string writes for `text`. Answers are reserved at their exact size: a long
// list is one large block, and a block much larger than needed is costly to obtain. A refused text
// writes nothing whole, so valid_only has no size.
template <BadUtf8 bad_utf8, ControlEscape controls>
std::size_t string_size(std::string_view text, StringPolicy<bad_utf8, controls> /*policy*/) {
    static_assert(bad_utf8 != BadUtf8::refuse, "a refused text has no size");
    std::size_t size = 2;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t plain_end = skip_plain_json(text, i);
        size += plain_end - i;
        i = plain_end;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length =
                bad_utf8 == BadUtf8::keep ? 1 : common::utf8_sequence_length(text, i);
            // A byte outside valid UTF-8 is written as \ufffd.
            size += length != 0 ? length : 6;
            i += length != 0 ? length : 1;
            continue;
        }
        const bool two_bytes =
            c == '"' || c == '\\' ||
            (controls == ControlEscape::short_form && detail::short_escape(c) != 0);
        size += two_bytes ? 2 : 6;
        ++i;
    }
    return size;
}

}  // namespace velmor::json
