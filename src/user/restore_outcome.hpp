// What the sign-in restore keeps: the profile of the user the stored tokens belong to, or none.
#pragma once

#include <expected>
#include <optional>

#include "api/records.hpp"
#include "api/records.hpp"
#include "user/user_state.hpp"

namespace velmor::user {

// Any thread. A failure of any kind means nobody is signed in; it is dropped without a text.
std::optional<UserProfile> restored_profile(std::expected<api::MeUserData, api::ApiError> outcome);

}  // namespace velmor::user
