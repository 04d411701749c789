// Encoding and checking the hand-over message.
#include "platform/single_instance/handover_message.hpp"

#include <glib.h>

#include <string_view>

namespace velmor::single_instance {
namespace {

// Writes four bytes, low byte first: the tag 1542 becomes 06 06 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Reads the inverse of put_u32. It starts at the fourth, most significant byte and shifts each
// lower byte in below it. The span must hold at least four bytes.
std::uint32_t get_u32(std::span<const std::uint8_t> in) {
    std::uint32_t value = 0;
    for (int at = 3; at >= 0; --at) value = (value << 8) | in[static_cast<std::size_t>(at)];
    return value;
}

// Invalid sequences are replaced by g_utf8_make_valid. The std::string is built from the returned
// C string, so it ends at that buffer's first NUL, and the GLib buffer is freed.
std::string valid_utf8(const std::string& text) {
    gchar* made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string valid(made);
    g_free(made);
    return valid;
}

// Whether char is signed or not, bytes 0x80 and above fail one of the two bounds. Control
// characters and DEL are refused too.
bool is_printable_ascii(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// The length field counts the trailing NUL, so "ab" frames as 06 06 00 00, 03 00 00 00, 'a', 'b',
// 00: eleven bytes. An empty text is sent with N = 1.
std::vector<std::uint8_t> frame(const std::string& text, std::uint32_t tag = handover_tag) {
    std::vector<std::uint8_t> message;
    message.reserve(handover_header_size + text.size() + 1);
    put_u32(message, tag);
    put_u32(message, static_cast<std::uint32_t>(text.size() + 1));
    message.insert(message.end(), text.begin(), text.end());
    message.push_back(0);
    return message;
}

}  // namespace

std::vector<std::uint8_t> encode_handover(const std::string& cwd,
                                          const std::vector<std::string>& args) {
    // With a length given, validation also refuses a NUL, which would end the text early.
    const bool cwd_valid = g_utf8_validate(cwd.data(), static_cast<gssize>(cwd.size()), nullptr);
    // The directory is kept on its own so it can stand alone when the arguments overflow.
    const std::string directory = cwd_valid ? cwd : std::string();
    std::string text = directory;
    for (const std::string& arg : args) {
        text += '|';
        text += valid_utf8(arg);
    }
    // With cwd "/h" and arguments a and b the text is "/h|a|b". If that text plus its NUL passes
    // handover_max_text, every argument is dropped rather than cut.
    if (text.size() + 1 > handover_max_text) text = directory;
    return frame(text);
}

std::vector<std::uint8_t> encode_activation_token(const std::string& token) {
    // An empty result tells the caller to send no second message at all.
    if (token.empty() || token.size() + 1 > activation_token_max_text ||
        !is_printable_ascii(token)) {
        return {};
    }
    return frame(token, activation_token_tag);
}

std::uint32_t header_tag(std::span<const std::uint8_t, handover_header_size> header) {
    return get_u32(std::span(header).first(4));
}

std::expected<std::size_t, std::string> handover_text_length(
    std::span<const std::uint8_t, handover_header_size> header, std::uint32_t tag,
    std::size_t max_text) {
    const std::uint32_t found = header_tag(header);
    if (found != tag) {
        return std::unexpected("hand-over: unknown tag " + std::to_string(found));
    }
    const std::uint32_t length = get_u32(std::span(header).subspan(4));
    // Zero is refused because every text carries at least its NUL.
    if (length == 0 || length > max_text) {
        return std::unexpected("hand-over: text length " + std::to_string(length) +
                               " is out of range");
    }
    return length;
}

std::expected<Handover, std::string> decode_handover_text(std::span<const std::uint8_t> text) {
    if (text.empty() || text.back() != 0) {
        return std::unexpected(std::string("hand-over: the text does not end in NUL"));
    }
    const std::string_view body(reinterpret_cast<const char*>(text.data()), text.size() - 1);
    // The checks run in this order: final NUL, then no inner NUL, then UTF-8. So the view handed
    // to the splitter is a single clean string.
    if (body.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("hand-over: NUL inside the text"));
    }
    if (!g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr)) {
        return std::unexpected(std::string("hand-over: the text is not valid UTF-8"));
    }
    Handover handover;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        // Every bar splits the text, so "/h|a|" gives cwd "/h" and arguments "a" and "". An
        // argument that held a bar arrives as several. An empty body gives an empty cwd and no
        // arguments.
        const std::size_t bar = body.find('|', start);
        const std::string_view segment = body.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (first) {
            handover.cwd = segment;
            first = false;
        } else {
            handover.args.emplace_back(segment);
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return handover;
}

std::expected<std::string, std::string> decode_activation_token(
    std::span<const std::uint8_t> text) {
    if (text.empty() || text.back() != 0) {
        return std::unexpected(std::string("hand-over: the token does not end in NUL"));
    }
    const std::string_view token(reinterpret_cast<const char*>(text.data()), text.size() - 1);
    // A text of only the NUL decodes to an empty token, which the Handover field treats as no
    // token.
    if (!is_printable_ascii(token)) {
        return std::unexpected(std::string("hand-over: the token is not printable ASCII"));
    }
    return std::string(token);
}

}  // namespace velmor::single_instance
