// Writing the request bodies by hand: the text goes out exactly as given (only what JSON requires
// is escaped), and no copy of a secret is left in a buffer we do not wipe.
#include "api/request_bodies.hpp"

namespace velmor::api {
namespace {

std::size_t escaped_size(std::string_view text) {
    std::size_t size = 2;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' ||
            c == '\t') {
            size += 2;
        } else if (byte < 0x20) {
            size += 6;
        } else {
            size += 1;
        }
    }
    return size;
}

void append_string(std::string& out, std::string_view text) {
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

}  // namespace

std::string sign_in_body(std::string_view email, std::string_view password) {
    std::string body;
    // Reserved whole, so the string never reallocates and leaves an unwiped copy behind.
    body.reserve(std::string_view(R"({"email":,"password":})").size() + escaped_size(email) +
                 escaped_size(password));
    body.append(R"({"email":)");
    append_string(body, email);
    body.append(R"(,"password":)");
    append_string(body, password);
    body.push_back('}');
    return body;
}

std::string refresh_token_body(std::string_view refresh_token) {
    std::string body;
    body.reserve(std::string_view(R"({"refreshToken":})").size() + escaped_size(refresh_token));
    body.append(R"({"refreshToken":)");
    append_string(body, refresh_token);
    body.push_back('}');
    return body;
}

}  // namespace velmor::api
