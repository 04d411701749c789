// Writing the request bodies by hand: the text goes out exactly as given (only what JSON requires
// is escaped), and no copy of a secret is left in a buffer we do not wipe.
#include "api/request_bodies.hpp"

#include "api/json_escape.hpp"

namespace velmor::api {

std::string sign_in_body(std::string_view email, std::string_view password) {
    std::string body;
    // Reserved whole, so the string never reallocates and leaves an unwiped copy behind.
    body.reserve(std::string_view(R"({"email":,"password":})").size() + json_string_length(email) +
                 json_string_length(password));
    body.append(R"({"email":)");
    append_json_string(body, email);
    body.append(R"(,"password":)");
    append_json_string(body, password);
    body.push_back('}');
    return body;
}

std::string refresh_token_body(std::string_view refresh_token) {
    std::string body;
    body.reserve(std::string_view(R"({"refreshToken":})").size() +
                 json_string_length(refresh_token));
    body.append(R"({"refreshToken":)");
    append_json_string(body, refresh_token);
    body.push_back('}');
    return body;
}

}  // namespace velmor::api
