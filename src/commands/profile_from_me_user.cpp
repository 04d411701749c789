// Turning the service's user record into the profile; only the id needs work, because the service
// may send it as any JSON value and the interface shows it as text.
#include "commands/profile_from_me_user.hpp"

#include "common/json/value_writer.hpp"

namespace velmor::commands {

std::string id_text(const json::JsonValue& id) {
    if (const auto* text = std::get_if<std::string>(&id.value)) return *text;
    std::string out;
    json::append_value(out, id);
    return out;
}

user::UserProfile profile_from_me_user(api::MeUserData user) {
    return user::UserProfile{
        .id = id_text(user.id),
        .email = std::move(user.email),
        .role = std::move(user.role),
        .is_email_verified = user.is_email_verified,
    };
}

}  // namespace velmor::commands
