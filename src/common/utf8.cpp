// Strict UTF-8 decoding (shortest forms only, no surrogates, nothing above U+10FFFF) and the
// description of the first bad sequence.
#include "common/utf8.hpp"

namespace velmor::common {
namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The range the second byte must lie in after `lead`; it excludes overlong forms, surrogates and
// code points above U+10FFFF, so a bad second byte is a bad sequence of length 1.
bool second_byte_fits(unsigned char lead, unsigned char second) {
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return is_continuation(second);
}

// Sequence length announced by a lead byte; 0 for a byte that cannot start a character
// (continuation bytes, the overlong leads C0 and C1, and F5 to FF).
std::size_t sequence_width(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

Utf8Step bad(std::optional<std::size_t> error_len, std::size_t remaining) {
    return Utf8Step{false, 0, error_len.value_or(remaining), error_len};
}

}  // namespace

Utf8Step decode_utf8_at(std::string_view bytes, std::size_t pos) {
    const auto remaining = bytes.size() - pos;
    const auto byte_at = [&](std::size_t offset) {
        return static_cast<unsigned char>(bytes[pos + offset]);
    };
    const unsigned char lead = byte_at(0);
    const std::size_t width = sequence_width(lead);
    if (width == 1) return Utf8Step{true, lead, 1, std::nullopt};
    if (width == 0) return bad(1, remaining);

    if (remaining < 2) return bad(std::nullopt, remaining);
    if (!second_byte_fits(lead, byte_at(1))) return bad(1, remaining);
    for (std::size_t offset = 2; offset < width; ++offset) {
        if (remaining <= offset) return bad(std::nullopt, remaining);
        if (!is_continuation(byte_at(offset))) return bad(offset, remaining);
    }

    static constexpr unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t code_point = lead & lead_bits[width];
    for (std::size_t offset = 1; offset < width; ++offset) {
        code_point = (code_point << 6) | (byte_at(offset) & 0x3F);
    }
    return Utf8Step{true, code_point, width, std::nullopt};
}

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const Utf8Step step = decode_utf8_at(bytes, pos);
        if (!step.valid) return Utf8Error{pos, step.error_len};
        pos += step.length;
    }
    return std::nullopt;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const Utf8Step step = decode_utf8_at(bytes, pos);
        if (step.valid) {
            text.append(bytes.substr(pos, step.length));
        } else {
            text.append("\xEF\xBF\xBD");
        }
        pos += step.length;
    }
    return text;
}

std::string utf8_error_text(const Utf8Error& error) {
    if (error.error_len) {
        return "invalid utf-8 sequence of " + std::to_string(*error.error_len) +
               " bytes from index " + std::to_string(error.valid_up_to);
    }
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

}  // namespace velmor::common
