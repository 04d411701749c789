// The two one-shot tasks that setup starts on the worker pool: the sign-in restore and the
// update check. Each stores its result in its state before it sends its event, so a page that
// subscribes first and asks afterwards cannot miss the outcome.
#pragma once

#include <memory>

#include "api/api_client.hpp"
#include "commands/pending_update.hpp"
#include "shell/app.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace velmor::startup {

// Worker thread. Works out who is signed in from the stored tokens, replaces the content of
// `user` with that profile (or none) and then sends "auth-state-changed" (payload null) once.
void restore_session(const shell::AppHandle& app, const api::ApiClient& client,
                     const std::shared_ptr<user::UserState>& user, const user::TokenStore& tokens);

// Worker thread. Asks the service for the published configuration; when it asks for a notice
// and names a newer version than this program's, keeps it in `pending` and sends
// "update-available" with it. Every failure ends the check silently.
void check_for_update(const shell::AppHandle& app, const api::ApiClient& client,
                      const std::shared_ptr<commands::PendingUpdate>& pending);

}  // namespace velmor::startup
