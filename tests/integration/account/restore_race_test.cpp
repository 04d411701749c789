// A sign-in or sign-out made while the sign-in restore still waits for the service, against a
// real gnome-keyring on a private bus and the fake service on loopback: the user's own command
// wins, whatever the restore hears afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account_fixture.hpp"
#include "keyring_items.hpp"
#include "startup/startup_tasks.hpp"
#include "tray_host/recording_backend.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace velmor::account_tests {
namespace {

using namespace std::chrono_literals;

// Long enough for the user's command to end while the restore still waits for its first answer.
constexpr auto restore_answer_delay = 2500ms;

const std::string old_bearer = " Bearer acc-old";
const std::string renewed_bearer = " Bearer acc-renewed";
const std::string new_bearer = " Bearer acc-new";

const fakes::ScriptedAnswer ann_profile{.body = me_body("7", "ann@example.org")};
const fakes::ScriptedAnswer refused{.status = 401};
const fakes::ScriptedAnswer renewed{.body = refreshed_body("acc-renewed")};

// The secret of the one item stored for `account`, or "" when there is none.
std::string keyring_secret(const std::string& account) {
    const auto items = testing::items_for(account);
    EXPECT_LE(items.size(), 1u) << account;
    return items.empty() ? std::string() : items.front().secret;
}

// The program's table over the account states with the keyring's token store, as setup
// registers them, and the restore started on the worker pool as setup starts it.
class RestoreRace : public ::testing::Test {
  protected:
    AccountWorld world;
    fakes::RecordingBackend backend;
    shell::AppHandle app = fakes::app_over(backend);
    std::shared_ptr<user::UserState> user = std::make_shared<user::UserState>();

    void SetUp() override {
        testing::clear_service_items();
        app.states().manage(std::make_shared<api::ApiClient>(world.client));
        app.states().manage(std::make_shared<user::TokenStore>(user::TokenStore::on_platform()));
        app.states().manage(user);
        app.states().manage(world.sign_in_writes);
    }

    std::shared_ptr<PendingAnswer> start_restore() {
        auto restored = std::make_shared<PendingAnswer>();
        app.spawn([app = app, client = world.client, user = user, writes = world.sign_in_writes,
                   restored] {
            startup::restore_session(app, client, user, writes, user::TokenStore::on_platform());
            restored->settle(true, "");
        });
        return restored;
    }
};

// What the restore hears, in its order; the first answer comes after `restore_answer_delay`.
struct RestoreAnswers {
    fakes::ScriptedAnswer first;
    fakes::ScriptedAnswer renewal{};
    fakes::ScriptedAnswer second{};  // for the renewed token
};

// The user's command, made while the restore waits for its first answer.
struct UserCommand {
    const char* name;
    nlohmann::json args = nlohmann::json::object();
    fakes::ScriptedAnswer sign_in{};  // the service's answer to a sign-in
    bool ok = true;
};

// What is left once both have ended; "" is no token stored.
struct Outcome {
    const char* access_token;
    const char* refresh_token;
    const char* profile;
};

struct RaceCase {
    const char* what;
    RestoreAnswers restore;
    UserCommand command;
    std::vector<std::string> routes;  // after the restore's first request
    Outcome after;
};

TEST_F(RestoreRace, TheUsersOwnSignInOrSignOutWinsOverTheRestore) {
    const nlohmann::json cy = {{"email", "cy@example.org"}, {"password", "pw"}};
    const UserCommand sign_in{"login", cy, {.body = tokens_body("acc-new", "ref-new")}};
    const UserCommand refused_sign_in{
        "login", cy, {.status = 401, .body = R"({"message":"Wrong password"})"}, false};
    const UserCommand sign_out{"logout"};
    const Outcome new_user{"acc-new", "ref-new", "9 cy@example.org"};
    const Outcome nobody{"", "", "none"};
    const RaceCase cases[] = {
        {.what = "a sign-in while the renewal is refused",
         .restore = {refused, refused},
         .command = sign_in,
         .routes = {sign_in_route, me_route, refresh_route},
         .after = new_user},
        {.what = "a sign-in while the renewal succeeds",
         .restore = {refused, renewed, ann_profile},
         .command = sign_in,
         .routes = {sign_in_route, me_route, refresh_route, me_route},
         .after = new_user},
        {.what = "a sign-out while the profile is on its way",
         .restore = {ann_profile},
         .command = sign_out,
         .routes = {},
         .after = nobody},
        {.what = "a sign-out while the renewal succeeds",
         .restore = {refused, renewed, ann_profile},
         .command = sign_out,
         .routes = {refresh_route, me_route},
         .after = nobody},
        {.what = "a sign-in refused before it stores anything leaves the restore alone",
         .restore = {ann_profile},
         .command = refused_sign_in,
         .routes = {sign_in_route},
         .after = {"acc-old", "ref-old", "7 ann@example.org"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::clear_service_items();
        ASSERT_TRUE(user::TokenStore::on_platform().save_tokens("acc-old", "ref-old"));
        if (auto held = user->lock()) **held = std::nullopt;
        backend.calls.clear();
        world.service.clear_requests();
        auto first = c.restore.first;
        first.delay = restore_answer_delay;
        world.service.script(me_route + old_bearer, first);
        world.service.script(refresh_route, c.restore.renewal);
        world.service.script(me_route + renewed_bearer, c.restore.second);
        world.service.script(sign_in_route, c.command.sign_in);
        world.service.script(me_route + new_bearer, {.body = me_body("9", "cy@example.org")});

        const auto restored = start_restore();
        ASSERT_EQ(routes_once_there(world, 1), std::vector<std::string>{me_route});
        const auto answer = start_call(app, c.command.name, c.command.args)->wait(20s);
        // Else the case raced nothing: the restore must still wait for its first answer.
        const bool restore_still_waited = !restored->wait(0ms).has_value();
        ASSERT_TRUE(restored->wait(30s).has_value()) << "the restore never ended";
        ASSERT_TRUE(answer.has_value()) << c.command.name << " never answered";
        EXPECT_EQ(answer->ok, c.command.ok) << answer->text;
        EXPECT_TRUE(restore_still_waited) << "the restore ended before the command did";

        auto routes = c.routes;
        routes.insert(routes.begin(), me_route);
        EXPECT_EQ(world.routes(), routes);
        EXPECT_EQ(keyring_secret("access_token"), c.after.access_token);
        EXPECT_EQ(keyring_secret("refresh_token"), c.after.refresh_token);
        EXPECT_EQ(profile_text(*user), c.after.profile);
        EXPECT_EQ(backend.calls, std::vector<std::string>{"emit auth-state-changed"});
    }
}

}  // namespace
}  // namespace velmor::account_tests

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new velmor::testing::KeyringEnvironment(true));
    return RUN_ALL_TESTS();
}
