// The sign-in restore and the update check, each run once per start.
#include "startup/startup_tasks.hpp"

#include <nlohmann/json.hpp>

#include "commands/profile_from_me_user.hpp"
#include "startup/version_check.hpp"
#include "user/current_user.hpp"

namespace velmor::startup {

namespace {

nlohmann::json app_configs_payload(const api::AppConfigs& configs) {
    return {{"latestVersion", configs.latest_version},
            {"showNotification", configs.show_notification}};
}

}  // namespace

void restore_session(const shell::AppHandle& app, const api::ApiClient& client,
                     const std::shared_ptr<user::UserState>& user,
                     const std::shared_ptr<user::SignInWrites>& sign_in_writes,
                     const user::TokenStore& tokens) {
    user::RestoreWrites writes(*sign_in_writes);
    // Any failure means nobody is signed in for this run; it is dropped without a text.
    std::optional<user::UserProfile> profile;
    if (auto me = user::fetch_current_user(client, tokens, writes))
        profile = commands::profile_from_me_user(std::move(*me));
    // Skipped once a sign-in or sign-out has written since the restore began: the user decided.
    // A poisoned lock leaves the state as it is. The event goes out in every case.
    writes.run_unless_overtaken([&] {
        if (auto held = user->lock()) **held = std::move(profile);
    });
    app.backend().emit_to_all("auth-state-changed", nullptr);
}

void check_for_update(const shell::AppHandle& app, const api::ApiClient& client,
                      const std::shared_ptr<commands::PendingUpdate>& pending) {
    auto configs = api::fetch_app_configs(client);
    if (!configs || !configs->show_notification) return;
    if (!is_newer(parse_version(configs->latest_version), parse_version(own_version_text))) return;
    if (auto held = pending->lock()) **held = *configs;
    app.backend().emit_to_all("update-available", app_configs_payload(*configs));
}

}  // namespace velmor::startup
