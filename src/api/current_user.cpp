// The token sequence of the sign-in restore: profile, renewal, store, profile again.
#include "api/current_user.hpp"

#include <cstdio>
#include <string>

#include "api/secret_wipe.hpp"

namespace velmor::api {

std::expected<MeUserData, ApiError> fetch_current_user(const ApiClient& client,
                                                       user::TokenStore& tokens) {
    auto stored = tokens.load_tokens();
    if (!stored) return std::unexpected(ApiError{Unauthorized{}});

    auto first = fetch_me(client, stored->access_token.view());
    if (first || !is_unauthorized(first.error())) return first;

    auto renewed = refresh_access_token(client, stored->refresh_token.view());
    if (!renewed) {
        if (is_unauthorized(renewed.error())) tokens.delete_tokens();
        return std::unexpected(std::move(renewed.error()));
    }

    const platform::SecretString access_token(*renewed);
    wipe_secret(*renewed);
    if (auto saved = tokens.save_access_token(access_token.str()); !saved) {
        // The one line the program writes of its own; the restore goes on with the new token.
        std::string line = "failed to persist refreshed access token: " +
                           user::credential_error_text(saved.error()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }

    auto second = fetch_me(client, access_token.view());
    if (!second && is_unauthorized(second.error())) tokens.delete_tokens();
    return second;
}

}  // namespace velmor::api
