// The signed-in user's profile as the interface sees it, made from the service's user record.
#pragma once

#include <string>

#include "api/records.hpp"
#include "common/json/value.hpp"
#include "user/user_state.hpp"

namespace velmor::commands {

// Never fails: every JSON value the service may send as the id has a text.
user::UserProfile profile_from_me_user(api::MeUserData user);

// The id's text: a string unescaped and unquoted, an integer within 64 bits as its digits, any
// other number as the shortest text of its double, true/false/null as the words, and arrays and
// objects as compact JSON with object keys sorted byte-wise (the last of a repeated key counts).
std::string id_text(const json::JsonValue& id);

}  // namespace velmor::commands
