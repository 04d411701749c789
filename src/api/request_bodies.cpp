// Writing the request bodies by hand: the text goes out exactly as given (only what JSON requires
// is escaped), and no copy of a secret is left in a buffer we do not wipe.
#include "api/request_bodies.hpp"

#include "common/json/string_writer.hpp"

namespace velmor::api {

std::string sign_in_body(std::string_view email, std::string_view password) {
    std::string body;
    // Reserved whole, so the string never reallocates and leaves an unwiped copy behind.
    body.reserve(std::string_view(R"({"email":,"password":})").size() +
                 json::string_size(email, json::as_given) +
                 json::string_size(password, json::as_given));
    body.append(R"({"email":)");
    json::append_string(body, email, json::as_given);
    body.append(R"(,"password":)");
    json::append_string(body, password, json::as_given);
    body.push_back('}');
    return body;
}

std::string refresh_token_body(std::string_view refresh_token) {
    std::string body;
    body.reserve(std::string_view(R"({"refreshToken":})").size() +
                 json::string_size(refresh_token, json::as_given));
    body.append(R"({"refreshToken":)");
    json::append_string(body, refresh_token, json::as_given);
    body.push_back('}');
    return body;
}

}  // namespace velmor::api
