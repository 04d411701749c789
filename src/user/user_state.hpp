// The signed-in user's profile and the shared state that holds it (empty until someone signs in).
#pragma once

#include <optional>
#include <string>

#include "common/guarded.hpp"

namespace velmor::user {

// The profile the service reports for the signed-in user (JSON keys: id, email, role,
// isEmailVerified).
struct UserProfile {
    std::string id;
    std::string email;
    std::string role;
    bool is_email_verified = false;
};

// Registered as std::shared_ptr<UserState>; none inside at start.
using UserState = common::Guarded<std::optional<UserProfile>>;

}  // namespace velmor::user
