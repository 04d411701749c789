// The JSON bodies the client sends: compact objects, keys in a fixed order.
#pragma once

#include <string>
#include <string_view>

namespace velmor::api {

// {"email":..,"password":..}; the caller wipes it after the request.
std::string sign_in_body(std::string_view email, std::string_view password);
// {"refreshToken":..}; the caller wipes it after the request.
std::string refresh_token_body(std::string_view refresh_token);

}  // namespace velmor::api
