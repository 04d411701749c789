// Reading version texts leniently: a published text that is no version reads as 0.0.0, which
// is never newer, so a bad configuration announces nothing.
#include "startup/version_check.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

namespace velmor::startup {
namespace {

// Length of the Unicode White_Space character that `text` starts with, or 0.
std::size_t white_space_length(std::string_view text) {
    // Each sequence is compared whole against the start of `text`, in table order; the first one
    // that matches gives the length.
    static constexpr std::array<std::string_view, 19> multi_byte = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (text.empty()) return 0;
    const char c = text.front();
    // ASCII space and the five controls from tab to carriage return are each one byte.
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (const std::string_view candidate : multi_byte) {
        if (text.starts_with(candidate)) return candidate.size();
    }
    return 0;
}

// The same at the end of `text`.
std::size_t trailing_white_space_length(std::string_view text) {
    // Tries tails of 1, 2 and 3 bytes. A tail counts only when it is exactly one white-space
    // character, so for "1.2 " the 1-byte tail " " gives 1.
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        const std::string_view tail = text.substr(text.size() - length);
        if (white_space_length(tail) == length) return length;
    }
    return 0;
}

// Gives 0 for an empty part, for a part with any non-digit, and for a value above 2^64−1, which
// from_chars reports as out of range.
std::uint64_t part_value(std::string_view part) {
    std::uint64_t value = 0;
    if (part.empty()) return 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return 0;
    }
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc{} || end != part.data() + part.size()) return 0;
    return value;
}

}  // namespace

Version parse_version(std::string_view text) {
    while (const std::size_t length = white_space_length(text)) text.remove_prefix(length);
    while (const std::size_t length = trailing_white_space_length(text)) text.remove_suffix(length);
    while (text.starts_with('v')) text.remove_prefix(1);
    // With neither sign present, find_first_of gives npos and the whole text stays. "1.2.3-rc+7"
    // becomes "1.2.3".
    text = text.substr(0, text.find_first_of("-+"));

    std::array<std::uint64_t, 3> parts{};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::size_t dot = text.find('.');
        parts[index] = part_value(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return Version{parts[0], parts[1], parts[2]};
}

// The defaulted <=> compares major, minor and patch in that order.
bool is_newer(const Version& candidate, const Version& current) {
    return candidate > current;
}

}  // namespace velmor::startup
