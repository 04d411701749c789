// The sign-in restore and the update check, each run once per start.
#include "lib/startup_tasks.hpp"

#include <nlohmann/json.hpp>

#include "api/current_user.hpp"
#include "lib/version_check.hpp"
#include "user/restore_outcome.hpp"

namespace velmor::lib {

void restore_session(const shell::AppHandle& app, api::ApiClient client,
                     std::shared_ptr<user::UserState> user, user::TokenStore tokens) {
    auto profile = user::restored_profile(api::fetch_current_user(client, tokens));
    // A poisoned lock leaves the state as it is; the event still goes out.
    if (auto held = user->lock()) **held = std::move(profile);
    app.backend().emit_to_all("auth-state-changed", nullptr);
}

void check_for_update(const shell::AppHandle& app, api::ApiClient client,
                      std::shared_ptr<commands::PendingUpdate> pending) {
    auto configs = api::fetch_app_configs(client);
    if (!configs || !configs->show_notification) return;
    if (!is_newer_version(parse_version(configs->latest_version), parse_version(own_version)))
        return;
    if (auto held = pending->lock()) **held = *configs;
    app.backend().emit_to_all("update-available", api::app_configs_json(*configs));
}

}  // namespace velmor::lib
