// The token sequence of the sign-in restore: profile, renewal, store, profile again; its writes
// give way to the user's own sign-in and sign-out.
#include "user/current_user.hpp"

#include <cstdio>
#include <string>
#include <variant>

#include "common/secret_string.hpp"

namespace velmor::user {

namespace {

bool is_unauthorized(const api::ApiError& error) {
    return std::holds_alternative<api::Unauthorized>(error);
}

// The tokens the service refused go, unless a sign-in or sign-out has written since the restore
// began: the tokens stored then are the user's, not the ones refused.
void delete_unless_overtaken(const TokenStore& tokens, RestoreWrites& writes) {
    writes.run_unless_overtaken([&] { tokens.delete_tokens(); });
}

}  // namespace

std::expected<api::MeUserData, api::ApiError> fetch_current_user(const api::ApiClient& client,
                                                                 const TokenStore& tokens,
                                                                 RestoreWrites& writes) {
    auto stored = tokens.load_tokens();
    if (!stored) return std::unexpected(api::ApiError{api::Unauthorized{}});

    auto first = api::fetch_me(client, stored->access_token.view());
    if (first || !is_unauthorized(first.error())) return first;

    auto renewed = api::refresh_access_token(client, stored->refresh_token.view());
    if (!renewed) {
        if (is_unauthorized(renewed.error())) delete_unless_overtaken(tokens, writes);
        return std::unexpected(std::move(renewed.error()));
    }

    const common::SecretString access_token(*renewed);
    common::wipe_secret(*renewed);
    // Skipped when the user's command came first: that is no failure, so nothing is reported.
    std::expected<void, platform::CredentialError> saved;
    writes.run_unless_overtaken([&] { saved = tokens.save_access_token(access_token.str()); });
    if (!saved) {
        // The one line the program writes of its own; the restore goes on with the new token.
        std::string line =
            "failed to persist refreshed access token: " + credential_error_text(saved.error()) +
            "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }

    auto second = api::fetch_me(client, access_token.view());
    if (!second && is_unauthorized(second.error())) delete_unless_overtaken(tokens, writes);
    return second;
}

}  // namespace velmor::user
