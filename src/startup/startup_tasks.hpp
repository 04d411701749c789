// The two one-shot tasks that setup starts on the worker pool: the sign-in restore and the
// update check. Each stores its result in its state before it sends its event (the restore only
// when the user's own sign-in or sign-out has not decided first), so a page that subscribes first
// and asks afterwards cannot miss the outcome.
#pragma once

#include <memory>

#include "api/api_client.hpp"
#include "commands/pending_update.hpp"
#include "shell/app.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace velmor::startup {

// Worker thread. Works out who is signed in from the stored tokens, replaces the content of
// `user` with that profile (or none) and then sends "auth-state-changed" (payload null) once.
// The user's own command wins: once a sign-in or sign-out has written the tokens or `user` since
// the restore began (counted by `sign_in_writes`), the restore writes neither, deletes and
// renewed tokens included, and only sends the event.
void restore_session(const shell::AppHandle& app, const api::ApiClient& client,
                     const std::shared_ptr<user::UserState>& user,
                     const std::shared_ptr<user::SignInWrites>& sign_in_writes,
                     const user::TokenStore& tokens);

// Worker thread. Asks the service for the published configuration; when it asks for a notice
// and names a newer version than this program's, keeps it in `pending` and sends
// "update-available" with it. Every failure ends the check silently.
void check_for_update(const shell::AppHandle& app, const api::ApiClient& client,
                      const std::shared_ptr<commands::PendingUpdate>& pending);

}  // namespace velmor::startup
