// The restore's outcome as a profile: the service's user record, or none after any failure.
#include "user/restore_outcome.hpp"

#include "commands/profile_from_me_user.hpp"

namespace velmor::user {

std::optional<UserProfile> restored_profile(
    std::expected<api::MeUserData, api::ApiError> outcome) {
    if (!outcome) return std::nullopt;
    return commands::profile_from_me_user(std::move(*outcome));
}

}  // namespace velmor::user
