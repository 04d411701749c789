// What the service's answers carry once read, and the kinds of failure of a request.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/json/value.hpp"

namespace velmor::api {

// Payload of "/users/sign-in" (keys accessToken, refreshToken).
struct SignInData {
    std::string access_token;
    std::string refresh_token;
};

// Payload of "/users/refresh-token" (key accessToken).
struct RefreshData {
    std::string access_token;
};

// The user inside the payload of "/users/me" (keys id, email, role, isEmailVerified). The id is
// kept as the service wrote it; the profile turns it into text.
struct MeUserData {
    json::JsonValue id;
    std::string email;
    std::string role;
    bool is_email_verified = false;
};

// Payload of "/app-configs" (keys latestVersion, showNotification).
struct AppConfigs {
    std::string latest_version;
    bool show_notification = false;
    bool operator==(const AppConfigs&) const = default;
};

// No answer head arrived (or the request could not be built); the text is the HTTP client's and
// never reaches the interface.
struct Network {
    std::string detail;
};
// The service refused the token (only where a request says which statuses mean that).
struct Unauthorized {};
// Any other status outside 200 to 299.
struct Server {
    std::uint16_t status = 0;
    std::string message;
};
// A 2xx answer whose body could not be read as what the request expects.
struct Decode {
    std::string detail;
};

using ApiError = std::variant<Network, Unauthorized, Server, Decode>;

}  // namespace velmor::api
