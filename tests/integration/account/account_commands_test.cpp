// Sign-in, sign-out and the two state queries through the real command table, against a fake
// service on loopback and an in-memory credential vault.
#include <gtest/gtest.h>

#include <vector>

#include "account_fixture.hpp"
#include "commands/pending_update.hpp"
#include "startup/startup_tasks.hpp"
#include "tray_host/recording_backend.hpp"
#include "user/user_state.hpp"

namespace velmor::account_tests {
namespace {

using platform::MemoryVault;

// The program's table over the account states, with a way to call a command and wait for its
// answer (login and logout answer from a worker thread).
class AccountCommands : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so backend exists before app_over uses it.
    AccountWorld world;
    fakes::RecordingBackend backend;
    shell::AppHandle app = fakes::app_over(backend);
    std::shared_ptr<user::UserState> user = std::make_shared<user::UserState>();
    std::shared_ptr<commands::PendingUpdate> pending = std::make_shared<commands::PendingUpdate>();

    void SetUp() override {
        // Registers each state with the app so the commands looked up by name find them; every
        // test gets a fresh fixture and so fresh states.
        app.states().manage(std::make_shared<api::ApiClient>(world.client));
        app.states().manage(std::make_shared<user::TokenStore>(world.tokens));
        app.states().manage(user);
        app.states().manage(world.sign_in_writes);
        app.states().manage(pending);
    }

    Answer call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
        // If no answer comes within 20 s, the test fails but still gets Answer{false, "no
        // answer"}, so the later checks run against a failed value.
        auto answer = start_call(app, name, std::move(args))->wait(std::chrono::seconds(20));
        EXPECT_TRUE(answer.has_value()) << name << " never answered";
        return answer.value_or(Answer{false, "no answer"});
    }

    Answer login(const std::string& email = "ann@example.org",
                 const std::string& password = "secret") {
        // The defaults give a complete pair of arguments; ArgumentsAreReadBeforeAnythingIsSent
        // calls "login" directly to leave one out.
        return call("login", {{"email", email}, {"password", password}});
    }

    std::optional<std::string> stored(const std::string& entry) const {
        // nullopt when the vault holds no entry of that name.
        return world.vault->stored(entry);
    }
};

TEST_F(AccountCommands, SignsInStoresBothTokensAndKeepsTheProfile) {
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    world.service.script(me_route, {.body = me_body("42", "ann@example.org")});

    const auto answer = login();
    ASSERT_TRUE(answer.ok) << answer.text;
    const std::string profile =
        R"({"id":"42","email":"ann@example.org","role":"user","isEmailVerified":true})";
    EXPECT_EQ(answer.text, profile);
    EXPECT_EQ(stored("access_token"), "acc-1");
    EXPECT_EQ(stored("refresh_token"), "ref-1");
    // Exactly two requests are made, sign-in then profile, and the profile request carries the
    // access token just received.
    EXPECT_EQ(world.routes(), (std::vector<std::string>{sign_in_route, me_route}));
    EXPECT_EQ(world.service.requests().at(1).header("Authorization"), "Bearer acc-1");
    // The profile that login answered is the one kept for get_user_data.
    EXPECT_EQ(call("get_user_data").text, profile);
}

// Each failing step of a sign-in: the command's text, and what stays stored.
TEST_F(AccountCommands, AFailedSignInAnswersItsTextAndKeepsWhatItsStepsLeft) {
    // tokens_stored says whether access_token no longer holds old-access after the attempt;
    // refresh_token is checked only when it is false. text is the command's expected answer.
    struct Case {
        const char* what;
        fakes::ScriptedAnswer sign_in;
        fakes::ScriptedAnswer me;
        bool access_write_fails;
        const char* text;
        bool tokens_stored;
    };
    // The doubled backslashes keep JSON escapes in the scripted bodies, so the decoded tokens hold
    // a newline or a NUL. Only the profile-refused case leaves new tokens stored, because sign-in
    // wrote them before the 404, which answers UNAUTHORIZED.
    const Case cases[] = {
        {"refused with a message",
         {.status = 401, .body = R"({"message":"Wrong password"})"},
         {},
         false,
         "SERVER_ERROR_401: Wrong password",
         false},
        {"server failure without JSON",
         {.status = 500, .body = "oops"},
         {},
         false,
         "SERVER_ERROR_500: oops",
         false},
        {"unreadable success",
         {.status = 200, .body = "{}"},
         {},
         false,
         "DECODE_ERROR: error decoding response body",
         false},
        {"profile refused",
         {.body = tokens_body("acc-2", "ref-2")},
         {.status = 404},
         false,
         "UNAUTHORIZED",
         true},
        {"access token that could never be sent",
         {.body = tokens_body("acc\\n4", "ref-4")},
         {},
         false,
         "DECODE_ERROR: accessToken holds a control character",
         false},
        {"refresh token that could never be sent",
         {.body = tokens_body("acc-5", "ref\\u00005")},
         {},
         false,
         "DECODE_ERROR: refreshToken holds a control character",
         false},
        {"keyring refuses",
         {.body = tokens_body("acc-3", "ref-3")},
         {},
         true,
         "KEYRING_ERROR: Platform secure storage failure: disk full",
         false},
    };
    // Someone is signed in already; a failed sign-in must not take that profile away.
    const std::string earlier =
        R"({"id":"1","email":"bo@example.org","role":"user","isEmailVerified":false})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same signed-in state: the earlier profile, and the old pair of
        // tokens in the vault.
        if (auto held = user->lock())
            **held = user::UserProfile{"1", "bo@example.org", "user", false};
        world.vault->heal();
        world.vault->put("access_token", "old-access");
        world.vault->put("refresh_token", "old-refresh");
        // Only the keyring case makes the access_token write fail, with the message its expected
        // text ends with.
        if (c.access_write_fails) {
            world.vault->fail(MemoryVault::Operation::write, "access_token",
                              {platform::CredentialError::Kind::StorageFailure,
                               "Platform secure storage failure: disk full"});
        }
        world.service.script(sign_in_route, c.sign_in);
        world.service.script(me_route, c.me);

        const auto answer = login();
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, c.text);
        // For example, profile refused leaves acc-2, which differs from old-access, matching
        // tokens_stored true; every other case must leave old-access.
        EXPECT_EQ(stored("access_token") != std::optional<std::string>("old-access"),
                  c.tokens_stored);
        if (!c.tokens_stored) {
            EXPECT_EQ(stored("refresh_token"), "old-refresh");
        }
        // The earlier profile survives every failure.
        EXPECT_EQ(call("get_user_data").text, earlier);
    }
}

TEST_F(AccountCommands, SigningInWhileSignedInReplacesBothTokensAndTheProfile) {
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    // Keying the profile route by the Bearer value makes each profile answer only a request that
    // carries its own new token.
    world.service.script(me_route + " Bearer acc-1", {.body = me_body("1", "ann@example.org")});
    ASSERT_TRUE(login().ok);
    world.service.script(sign_in_route, {.body = tokens_body("acc-2", "ref-2")});
    world.service.script(me_route + " Bearer acc-2", {.body = me_body("2", "bo@example.org")});

    const auto answer = login("bo@example.org");
    ASSERT_TRUE(answer.ok) << answer.text;
    const std::string profile =
        R"({"id":"2","email":"bo@example.org","role":"user","isEmailVerified":true})";
    EXPECT_EQ(answer.text, profile);
    EXPECT_EQ(stored("access_token"), "acc-2");
    EXPECT_EQ(stored("refresh_token"), "ref-2");
    EXPECT_EQ(call("get_user_data").text, profile);
}

TEST_F(AccountCommands, ALockedKeyringIsUnlockedBeforeAnythingIsSent) {
    world.vault->lock();
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    world.service.script(me_route, {.body = me_body("42", "ann@example.org")});
    std::vector<MemoryVault::Call> calls_at_sign_in;
    // Records the vault calls made by the moment the sign-in request reaches the service.
    world.service.set_control_hook([&](const std::string&, const std::string& path,
                                       const std::string&, fakes::ScriptedAnswer&) {
        if (path == "/api/v1/users/sign-in") calls_at_sign_in = world.vault->calls();
        return false;
    });

    const auto answer = login();

    ASSERT_TRUE(answer.ok) << answer.text;
    // Only the unlock came before the request, and it used the default limit.
    EXPECT_EQ(calls_at_sign_in,
              (std::vector<MemoryVault::Call>{{MemoryVault::Operation::unlock_for_sign_in, ""}}));
    EXPECT_EQ(world.vault->unlock_limits(),
              std::vector<std::chrono::milliseconds>{user::default_unlock_limit});
    EXPECT_EQ(stored("access_token"), "acc-1");
    EXPECT_EQ(stored("refresh_token"), "ref-1");
}

TEST_F(AccountCommands, AKeyringThatStaysLockedFailsTheSignInBeforeAnythingIsSent) {
    world.vault->put("access_token", "old-access");
    world.vault->lock();
    // The unlock fails, so no request may reach the service and the old token stays.
    world.vault->fail(MemoryVault::Operation::unlock_for_sign_in, "",
                      platform::storage_unavailable("the default collection is locked and its "
                                                    "unlock prompt got no answer within 120 s"));
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});

    const auto answer = login();

    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text,
              "KEYRING_ERROR: Couldn't access platform secure storage: the default collection is "
              "locked and its unlock prompt got no answer within 120 s");
    EXPECT_TRUE(world.service.requests().empty());
    EXPECT_EQ(world.vault->calls(),
              (std::vector<MemoryVault::Call>{{MemoryVault::Operation::unlock_for_sign_in, ""}}));
    EXPECT_EQ(stored("access_token"), "old-access");
    // The fixture's user state was never filled, so no profile is answered.
    EXPECT_EQ(call("get_user_data").text, "null");
}

TEST_F(AccountCommands, SignOutOnALockedKeyringNeverAsksForAnUnlock) {
    world.vault->put("access_token", "old-access");
    world.vault->lock();

    const auto answer = call("logout");

    EXPECT_TRUE(answer.ok) << answer.text;
    // Both removals are attempted without an unlock; the locked vault still holds access_token,
    // yet the command answers ok.
    EXPECT_EQ(world.vault->calls(),
              (std::vector<MemoryVault::Call>{{MemoryVault::Operation::remove, "access_token"},
                                              {MemoryVault::Operation::remove, "refresh_token"}}));
    EXPECT_EQ(stored("access_token"), "old-access");
}

TEST_F(AccountCommands, SignInWithoutAServiceIsANetworkError) {
    world.service.stop();
    const auto answer = login();
    EXPECT_FALSE(answer.ok);
    // With the service stopped, the sign-in fails before any token is stored.
    EXPECT_EQ(answer.text, "NETWORK_ERROR");
    EXPECT_EQ(stored("access_token"), std::nullopt);
}

TEST_F(AccountCommands, SignOutForgetsTheProfileAndDeletesBothTokensEveryTime) {
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    world.service.script(me_route, {.body = me_body("\"u7\"", "ann@example.org")});
    ASSERT_TRUE(login().ok);

    for (int round = 0; round < 2; ++round) {
        // A second sign-out, with nothing stored, answers the same way.
        const auto answer = call("logout");
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.text, "null");
    }
    EXPECT_EQ(stored("access_token"), std::nullopt);
    EXPECT_EQ(stored("refresh_token"), std::nullopt);
    EXPECT_EQ(call("get_user_data").text, "null");
    // Sign-out sends no request: only the sign-in's two routes appear.
    EXPECT_EQ(world.routes(), (std::vector<std::string>{sign_in_route, me_route}));
}

TEST_F(AccountCommands, APoisonedUserStateRefusesEveryAccountCommand) {
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    world.service.script(me_route, {.body = me_body("1", "ann@example.org")});
    // Poisoned before the sign-in, so every command that locks the user state fails with the same
    // text.
    user->poison();
    const auto signed_in = login();
    EXPECT_FALSE(signed_in.ok);
    EXPECT_EQ(signed_in.text, "poisoned lock: another task failed inside");
    // The sign-in got as far as the lock: its tokens stay stored.
    EXPECT_EQ(stored("access_token"), "acc-1");
    for (const auto& name : {"logout", "get_user_data"}) {
        SCOPED_TRACE(name);
        const auto answer = call(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, "poisoned lock: another task failed inside");
    }
}

TEST_F(AccountCommands, PendingUpdateAnswersNullUntilAVersionIsKeptThenTheSameEveryTime) {
    EXPECT_EQ(call("get_pending_update").text, "null");
    // Fills the state directly; the answer then repeats it unchanged on every call.
    if (auto held = pending->lock()) **held = api::AppConfigs{"0.3.10", true};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call("get_pending_update").text,
                  R"({"latestVersion":"0.3.10","showNotification":true})");
    }
    // Poisoning afterwards makes even this read fail.
    pending->poison();
    EXPECT_EQ(call("get_pending_update").text, "poisoned lock: another task failed inside");
}

TEST_F(AccountCommands, ArgumentsAreReadBeforeAnythingIsSent) {
    const auto answer = call("login", {{"email", "ann@example.org"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(
        answer.text,
        "invalid args `password` for command `login`: command login missing required key password");
    // The argument error comes before any request.
    EXPECT_TRUE(world.service.requests().empty());
}

// The two start-up tasks as setup starts them, each counted when it ends.
struct StartTasks {
    // Shared with the spawned tasks, which settle them when they end. Each capture copies the app
    // handle and the state pointers, so the tasks need nothing from StartTasks itself.
    std::shared_ptr<PendingAnswer> restored = std::make_shared<PendingAnswer>();
    std::shared_ptr<PendingAnswer> checked = std::make_shared<PendingAnswer>();

    StartTasks(const shell::AppHandle& app, const AccountWorld& world,
               const std::shared_ptr<user::UserState>& user,
               const std::shared_ptr<commands::PendingUpdate>& pending) {
        app.spawn([app, client = world.client, user, writes = world.sign_in_writes,
                   tokens = world.tokens, done = restored] {
            startup::restore_session(app, client, user, writes, tokens);
            done->settle(true, "");
        });
        app.spawn([app, client = world.client, pending, done = checked] {
            startup::check_for_update(app, client, pending);
            done->settle(true, "");
        });
    }
    // Until both ended (by the client's time-outs when the service never answers).
    bool wait_both() {
        // Waits for one task and then the other, so up to 60 s in all.
        return restored->wait(std::chrono::seconds(30)) && checked->wait(std::chrono::seconds(30));
    }
};

// The service takes the start's two requests and never answers them; the account commands
// answer all the same, long before those requests end by the client's time-outs (5 s here), and
// what they did stays when the restore ends.
TEST_F(AccountCommands, NoCommandWaitsBehindTheStartTasksRequests) {
    world.vault->put("access_token", "acc-old");
    world.vault->put("refresh_token", "ref-old");
    // Both start-up requests hang, while the sign-in and the new token's profile answer at once.
    world.service.script(me_route + " Bearer acc-old", {.never_answer = true});
    world.service.script(configs_route, {.never_answer = true});
    world.service.script(sign_in_route, {.body = tokens_body("acc-new", "ref-new")});
    world.service.script(me_route + " Bearer acc-new", {.body = me_body("9", "cy@example.org")});
    StartTasks started(app, world, user, pending);
    // Both start requests must be waiting at the service before the commands are sent.
    const auto waiting = routes_once_there(world, 2);
    ASSERT_EQ(waiting.size(), 2u);

    // 3 s is below the 5 s client time-out, so an answer here shows that logout did not queue
    // behind the hanging requests.
    const auto sign_out = start_call(app, "logout")->wait(std::chrono::seconds(3));
    ASSERT_TRUE(sign_out.has_value()) << "logout waited behind the start's requests";
    EXPECT_TRUE(sign_out->ok);
    EXPECT_EQ(call("get_user_data").text, "null");
    const auto signed_in =
        start_call(app, "login", {{"email", "cy@example.org"}, {"password", "pw"}})
            ->wait(std::chrono::seconds(3));
    ASSERT_TRUE(signed_in.has_value()) << "login waited behind the start's requests";
    EXPECT_EQ(signed_in->text,
              R"({"id":"9","email":"cy@example.org","role":"user","isEmailVerified":true})");

    ASSERT_TRUE(started.wait_both());
    // The restore ended last and found nobody, but the sign-in came after it began: the user's
    // own command wins.
    EXPECT_EQ(call("get_user_data").text, signed_in->text);
    // The new tokens remain after the restore ends.
    EXPECT_EQ(stored("access_token"), "acc-new");
    EXPECT_EQ(stored("refresh_token"), "ref-new");
}

TEST_F(AccountCommands, ASignOutIsAnsweredBehindFiftyHangingSignIns) {
    // Every sign-in request hangs until the client's time-out.
    world.service.script(sign_in_route, {.never_answer = true});
    std::vector<std::shared_ptr<PendingAnswer>> hanging;
    for (int i = 0; i < 50; ++i) {
        hanging.push_back(
            start_call(app, "login", {{"email", "ann@example.org"}, {"password", "pw"}}));
    }
    // Answered within 3 s although 50 sign-ins are still waiting.
    const auto sign_out = start_call(app, "logout")->wait(std::chrono::seconds(3));
    ASSERT_TRUE(sign_out.has_value()) << "logout waited behind the hanging sign-ins";
    EXPECT_TRUE(sign_out->ok);

    // Each sign-in ends by its own time-outs (5 s each here), not one after another.
    for (auto& login : hanging) {
        // Run one after another at 5 s each, the 50 sign-ins would need 250 s; all of them
        // answering within these waits shows they run side by side.
        const auto answer = login->wait(std::chrono::seconds(20));
        ASSERT_TRUE(answer.has_value()) << "a sign-in waited in a queue";
        EXPECT_EQ(answer->text, "NETWORK_ERROR");
    }
}

}  // namespace
}  // namespace velmor::account_tests
