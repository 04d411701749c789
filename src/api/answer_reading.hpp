// How each request's answer is read: the status rules, the envelope around every payload, and the
// texts that a failure carries. Pure functions over (status, body); any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/records.hpp"

namespace velmor::api {

inline constexpr std::string_view decode_failure_text = "error decoding response body";
inline constexpr std::string_view missing_data_text = "missing data";

// An answer whose head arrived: its status and its whole body, or the reason the body could not
// be read (cut off, too large, the connection lost).
struct HttpAnswer {
    std::uint16_t status = 0;
    std::expected<std::string, std::string> body;
};

std::expected<SignInData, ApiError> read_sign_in_answer(const HttpAnswer& answer);
std::expected<MeUserData, ApiError> read_me_answer(const HttpAnswer& answer);
// The new access token.
std::expected<std::string, ApiError> read_refresh_answer(const HttpAnswer& answer);
std::expected<AppConfigs, ApiError> read_app_configs_answer(const HttpAnswer& answer);

// The service's reason for a refused sign-in: the string member "message" of a JSON object body
// (the last one when it occurs twice); none for anything else.
std::optional<std::string> error_message_from_body(std::string_view text);

// The text of a failure as the interface receives it.
std::string api_error_text(ApiError error);

}  // namespace velmor::api
