// Writing a text as a JSON string: the quotation mark, the backslash and control characters
// escaped (the short forms where JSON has them, else \u00xx), every other byte unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor::api {

inline std::size_t json_string_length(std::string_view text) {
    std::size_t size = 2;
    for (const char c : text) {
        // The byte is read unsigned, so UTF-8 bytes of 0x80 and above count as 1 and are never
        // taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' ||
            c == '\t') {
            size += 2;
        } else {
            size += byte < 0x20 ? 6 : 1;
        }
    }
    return size;
}

// Appends to out without clearing it. Bytes of 0x80 and above are copied unchanged, and UTF-8 is
// not validated.
inline void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                if (byte < 0x20) {
                    out.append("\\u00");
                    out.push_back(hex[byte >> 4]);
                    out.push_back(hex[byte & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace velmor::api
