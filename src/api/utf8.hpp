// One step through UTF-8 text: how long the sequence at a position is and whether it is well
// formed.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor::api {

struct Utf8Step {
    std::size_t length;  // bytes to step over (at least 1)
    bool valid;          // false: the bytes are the longest prefix of a sequence that breaks off
};

// Any byte other than a well-formed sequence (overlong forms, surrogates and values beyond
// U+10FFFF included) gives an invalid step over its maximal invalid prefix, as U+FFFD
// replacement counts them. `pos` must be inside `text`.
inline Utf8Step utf8_step(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {1, true};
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
        return {1, false};
    }
    std::size_t taken = 1;
    while (taken < length && pos + taken < text.size()) {
        const unsigned char next = byte(pos + taken);
        if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
        ++taken;
    }
    return {taken, taken == length};
}

}  // namespace velmor::api
