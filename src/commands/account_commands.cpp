// Sign-in and sign-out in their fixed order of steps, and the two state queries.
#include "commands/account_commands.hpp"

#include "api/answer_reading.hpp"
#include "commands/profile_from_me_user.hpp"
#include "common/secret_string.hpp"

namespace velmor::commands {

std::expected<user::UserProfile, std::string> login(const api::ApiClient& client,
                                                    user::TokenStore& tokens, user::UserState& user,
                                                    user::SignInWrites& writes,
                                                    const std::string& email,
                                                    const common::SecretString& password) {
    // Before anything is sent: tokens the service issues to a keyring that stays locked could only
    // be thrown away.
    if (auto unlocked = tokens.unlock_for_sign_in(); !unlocked) {
        return std::unexpected("KEYRING_ERROR: " + user::credential_error_text(unlocked.error()));
    }
    auto signed_in = api::sign_in(client, email, password.view());
    if (!signed_in) return std::unexpected(api::api_error_text(std::move(signed_in.error())));
    // The tokens are wiped from this call's memory on every way out.
    const common::SecretString access_token(signed_in->access_token);
    const common::SecretString refresh_token(signed_in->refresh_token);
    common::wipe_secret(signed_in->access_token);
    common::wipe_secret(signed_in->refresh_token);

    // Counted as the user's write even when the store fails: the first entry may be written.
    auto saved = writes.run_user_write(
        [&] { return tokens.save_tokens(access_token.str(), refresh_token.str()); });
    if (!saved) {
        return std::unexpected("KEYRING_ERROR: " + user::credential_error_text(saved.error()));
    }

    auto me = api::fetch_me(client, access_token.view());
    if (!me) return std::unexpected(api::api_error_text(std::move(me.error())));
    auto profile = profile_from_me_user(std::move(*me));

    return writes.run_user_write([&]() -> std::expected<user::UserProfile, std::string> {
        auto held = user.lock();
        if (!held) return std::unexpected(held.error());
        **held = profile;
        return profile;
    });
}

std::expected<void, std::string> logout(user::TokenStore& tokens, user::UserState& user,
                                        user::SignInWrites& writes) {
    writes.run_user_write([&] { tokens.delete_tokens(); });
    return writes.run_user_write([&]() -> std::expected<void, std::string> {
        auto held = user.lock();
        if (!held) return std::unexpected(held.error());
        **held = std::nullopt;
        return {};
    });
}

std::expected<std::optional<user::UserProfile>, std::string> get_user_data(user::UserState& user) {
    auto held = user.lock();
    if (!held) return std::unexpected(held.error());
    return **held;
}

std::expected<std::optional<api::AppConfigs>, std::string> get_pending_update(
    PendingUpdate& pending) {
    auto held = pending.lock();
    if (!held) return std::unexpected(held.error());
    return **held;
}

}  // namespace velmor::commands
