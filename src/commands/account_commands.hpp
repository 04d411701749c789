// The bodies of the account commands and of the pending-update query. `login` and `logout` wait
// on the service and the credential store, so they run on worker threads; the two queries only
// copy a state and run on the interface thread.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "api/api_client.hpp"
#include "commands/pending_update.hpp"
#include "common/secret_string.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace velmor::commands {

// Worker thread. Makes sure the credential store can take the tokens (a locked keyring is
// unlocked through the desktop's prompt, or the sign-in fails with "KEYRING_ERROR: ..." before
// anything is sent), signs in, stores both tokens, fetches the profile with the new access token
// and keeps it in `user`. Nothing is rolled back when a later step fails. The store of the tokens
// and that of the profile each go through `writes`, so a sign-in restore still waiting writes
// nothing after them; a sign-in that fails before it stores the tokens leaves the restore alone.
std::expected<user::UserProfile, std::string> login(const api::ApiClient& client,
                                                    user::TokenStore& tokens, user::UserState& user,
                                                    user::SignInWrites& writes,
                                                    const std::string& email,
                                                    const common::SecretString& password);

// Worker thread. Deletes both tokens (failures ignored) and forgets the profile, each through
// `writes`, so a sign-in restore still waiting neither stores a profile nor a renewed token after
// it.
std::expected<void, std::string> logout(user::TokenStore& tokens, user::UserState& user,
                                        user::SignInWrites& writes);

// Any thread. A copy of the stored profile, or none.
std::expected<std::optional<user::UserProfile>, std::string> get_user_data(user::UserState& user);

// Any thread. A copy of the stored configuration of a newer version, or none.
std::expected<std::optional<api::AppConfigs>, std::string> get_pending_update(
    PendingUpdate& pending);

}  // namespace velmor::commands
