// Strict UTF-8 validation and UTF-16 length counting for secrets, without decoding into a copy.
#include "platform/credential_vault/secret_text.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace velmor::platform {

bool is_utf8(std::string_view bytes) {
    return !common::find_utf8_error(bytes).has_value();
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<std::uint8_t>(c);
        if ((byte & 0xC0) == 0x80) continue;  // continuation bytes add nothing
        units += byte >= 0xF0 ? 2 : 1;        // four-byte characters need a surrogate pair
    }
    return units;
}

}  // namespace velmor::platform
