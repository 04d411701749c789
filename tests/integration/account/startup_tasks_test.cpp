// The sign-in restore and the update check against a fake service: which requests go out, what
// stays in the credential vault, what the state holds and that the event follows the store.
#include "startup/startup_tasks.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "account_fixture.hpp"
#include "commands/pending_update.hpp"
#include "tray_host/recording_backend.hpp"
#include "user/user_state.hpp"

namespace velmor::account_tests {
namespace {

// Records each event with what the state held when it was sent.
class EventBackend : public fakes::RecordingBackend {
  public:
    std::function<std::string()> state_when_sent;
    std::vector<std::pair<std::string, std::string>> events;  // name, payload
    std::vector<std::string> states_at_event;

    // Records the event name and its payload as dumped JSON text (a null payload becomes "null")
    // without calling the base version; when `state_when_sent` is set, it also records what the
    // state held at that moment, so a test can check the state was written before the event went
    // out.
    void emit_to_all(const std::string& event, const nlohmann::json& payload) override {
        events.emplace_back(event, payload.dump());
        if (state_when_sent) states_at_event.push_back(state_when_sent());
    }
};

// Captures what the process writes to standard error while it lives.
class StderrCapture {
  public:
    // Flushes first so that earlier buffered output still reaches the real stream. `dup` keeps the
    // original descriptor in `saved_`, and `dup2` then points the stderr descriptor at the
    // temporary file.
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stderr));
        dup2(fileno(file_), fileno(stderr));
    }
    ~StderrCapture() { restore(); }
    // Restores first, which flushes what is still buffered into the file and sends later writes
    // back to the real stream, then reads the file from its start. A second call finds `saved_` at
    // -1 and reads the same text again.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out.push_back(static_cast<char>(c));
        return out;
    }

  private:
    // `saved_ = -1` makes this run once, whether `text()` or the destructor comes first. Without
    // the flush before `dup2`, buffered bytes would land on the real stream rather than in the
    // file.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, fileno(stderr));
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

// One row of the restore table. `routes` are the "METHOD path" strings in the order the service
// saw them, and an empty token string means no item is left in the vault.
struct RestoreCase {
    const char* what;
    bool stored;  // a pair of tokens in the vault at start
    fakes::ScriptedAnswer first_me;
    fakes::ScriptedAnswer refresh;
    fakes::ScriptedAnswer second_me;  // answered after a renewal (bearer "acc-new")
    std::vector<std::string> routes;
    const char* access_after;  // "" = deleted
    const char* refresh_after;
    const char* profile;
};

// Answers shared by the cases. A 404 on the profile renews like a 401, but a 404 on the renewal
// counts as a failure that keeps the tokens, not as a refusal.
const fakes::ScriptedAnswer ok_me{.body = me_body("7", "ann@example.org")};
const fakes::ScriptedAnswer refused{.status = 401};
const fakes::ScriptedAnswer missing{.status = 404};
const fakes::ScriptedAnswer broken{.status = 500, .body = "down"};
const fakes::ScriptedAnswer renewed{.body = refreshed_body("acc-new")};

TEST(SignInRestore, FollowsTheTokenSequenceForEveryAnswer) {
    const std::vector<std::string> me{me_route};
    const std::vector<std::string> me_refresh{me_route, refresh_route};
    const std::vector<std::string> all{me_route, refresh_route, me_route};
    // For example, "renewal refused" answers 401 to the profile and 401 to the refresh. Both
    // tokens are deleted, and no second profile request goes out. In the last row, the C++ text
    // `acc\\nnew` is JSON for a token holding a newline, so the token could never be sent: the
    // restore stops after the refresh and keeps the old pair.
    const RestoreCase cases[] = {
        {"nothing stored", false, ok_me, {}, {}, {}, "", "", "none"},
        {"valid tokens", true, ok_me, {}, {}, me, "acc-old", "ref-old", "7 ann@example.org"},
        {"profile fails otherwise", true, broken, {}, {}, me, "acc-old", "ref-old", "none"},
        {"expired, renewed", true, refused, renewed, ok_me, all, "acc-new", "ref-old",
         "7 ann@example.org"},
        {"404 renews like 401", true, missing, renewed, ok_me, all, "acc-new", "ref-old",
         "7 ann@example.org"},
        {"renewal refused", true, refused, refused, {}, me_refresh, "", "", "none"},
        {"renewal fails otherwise",
         true,
         refused,
         broken,
         {},
         me_refresh,
         "acc-old",
         "ref-old",
         "none"},
        {"renewal 404 is no refusal",
         true,
         refused,
         missing,
         {},
         me_refresh,
         "acc-old",
         "ref-old",
         "none"},
        {"second profile refused", true, refused, renewed, refused, all, "", "", "none"},
        {"second profile fails otherwise", true, refused, renewed, broken, all, "acc-new",
         "ref-old", "none"},
        {"renewed token that could never be sent",
         true,
         refused,
         {.body = refreshed_body("acc\\nnew")},
         {},
         me_refresh,
         "acc-old",
         "ref-old",
         "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountWorld world;
        // With nothing stored, the restore sends no request at all; the case's routes are empty.
        if (c.stored) {
            world.vault->put("access_token", "acc-old");
            world.vault->put("refresh_token", "ref-old");
        }
        // The fake answers by path; the second profile request is told apart by its bearer.
        world.service.set_control_hook(nullptr);
        world.service.script(refresh_route, c.refresh);
        // The hook runs on the service's thread, hence the atomic counter. `me_calls++ == 1` is
        // true only on the second profile request, and that request re-scripts the route with
        // `second_me`. Returning false leaves the answer to the script.
        std::atomic<int> me_calls{0};
        world.service.script(me_route, c.first_me);
        world.service.set_control_hook([&](const std::string& method, const std::string& path,
                                           const std::string&, fakes::ScriptedAnswer&) {
            if (method == "GET" && path == "/api/v1/users/me" && me_calls++ == 1)
                world.service.script(me_route, c.second_me);
            return false;
        });
        EventBackend backend;
        auto user = std::make_shared<user::UserState>();
        backend.state_when_sent = [&] { return profile_text(*user); };

        // Runs on the test's own thread, so every request and the event have happened by the time
        // it returns.
        startup::restore_session(fakes::app_over(backend), world.client, user, world.sign_in_writes,
                                 world.tokens);

        EXPECT_EQ(world.routes(), c.routes);
        const auto requests = world.service.requests();
        if (c.stored) {
            EXPECT_EQ(requests.at(0).header("Authorization"), "Bearer acc-old");
        }
        // Only the rows whose routes are `all` reach three requests.
        if (requests.size() == 3) {
            // The profile request after a renewal carries the renewed token.
            EXPECT_EQ(requests[2].header("Authorization"), "Bearer acc-new");
        }
        EXPECT_EQ(world.vault->stored("access_token").value_or(""), c.access_after);
        EXPECT_EQ(world.vault->stored("refresh_token").value_or(""), c.refresh_after);
        EXPECT_EQ(profile_text(*user), c.profile);
        // Exactly one event with a null payload goes out whatever the outcome, including when
        // nothing was stored.
        ASSERT_EQ(backend.events.size(), 1u);
        EXPECT_EQ(backend.events[0],
                  (std::pair<std::string, std::string>{"auth-state-changed", "null"}));
        // The state seen at the event equals the final profile, so the profile was stored before
        // the event was sent.
        EXPECT_EQ(backend.states_at_event, std::vector<std::string>{c.profile});
    }
}

// The renewed token is 1281 characters long. At two UTF-16 units each, that is 2562, past the 2560
// limit named in the expected message, so storing it in the vault fails.
TEST(SignInRestore, ARenewedTokenThatCannotBeStoredIsStillUsedAndReported) {
    AccountWorld world;
    world.vault->put("access_token", "acc-old");
    world.vault->put("refresh_token", "ref-old");
    const std::string long_token(1281, 'a');
    world.service.script(refresh_route, {.body = refreshed_body(long_token)});
    int me_calls = 0;
    // Here the hook answers every profile request itself: 401 the first time to force a renewal,
    // then the profile. Returning true bypasses the script.
    world.service.set_control_hook([&](const std::string&, const std::string& path,
                                       const std::string&, fakes::ScriptedAnswer& answer) {
        if (path != "/api/v1/users/me") return false;
        answer = me_calls++ == 0 ? refused : ok_me;
        return true;
    });
    EventBackend backend;
    auto user = std::make_shared<user::UserState>();

    // The capture covers only the restore, so the checked text is the single line the restore
    // wrote.
    StderrCapture capture;
    startup::restore_session(fakes::app_over(backend), world.client, user, world.sign_in_writes,
                             world.tokens);
    const auto line = capture.text();

    EXPECT_EQ(line,
              "failed to persist refreshed access token: Attribute 'password encoded as UTF-16' is "
              "longer than platform limit of 2560 chars\n");
    EXPECT_EQ(me_calls, 2);
    // The vault still holds the old token, yet the profile loaded, so the second request used the
    // renewed token kept in memory.
    EXPECT_EQ(world.vault->stored("access_token"), "acc-old");
    EXPECT_EQ(profile_text(*user), "7 ann@example.org");
}

// With the vault locked, the restore makes a single read of the access token, with no second read,
// no write and no request. The event still goes out.
TEST(SignInRestore, ALockedKeyringIsNeverAskedToUnlock) {
    AccountWorld world;
    world.vault->put("access_token", "acc-old");
    world.vault->put("refresh_token", "ref-old");
    world.vault->lock();
    EventBackend backend;
    auto user = std::make_shared<user::UserState>();

    startup::restore_session(fakes::app_over(backend), world.client, user, world.sign_in_writes,
                             world.tokens);

    EXPECT_EQ(world.vault->calls(), (std::vector<platform::MemoryVault::Call>{
                                        {platform::MemoryVault::Operation::read, "access_token"}}));
    EXPECT_TRUE(world.routes().empty());
    EXPECT_EQ(profile_text(*user), "none");
    EXPECT_EQ(backend.events.size(), 1u);
}

// A poisoned state cannot be written, but the restore still ends and sends its one event.
TEST(SignInRestore, APoisonedStateIsLeftAsItIsAndTheEventStillGoesOut) {
    AccountWorld world;
    EventBackend backend;
    auto user = std::make_shared<user::UserState>();
    user->poison();
    startup::restore_session(fakes::app_over(backend), world.client, user, world.sign_in_writes,
                             world.tokens);
    EXPECT_EQ(backend.events.size(), 1u);
}

// "0.3.10" is kept while "0.3.2" is not, so version parts compare as numbers, not as text. A
// pre-release like "1.0.0-beta" still counts, while a leading "V", a false `showNotification`, a
// 500 or a body that is not JSON keeps and sends nothing.
TEST(UpdateCheck, KeepsAndAnnouncesOnlyANewerVersionThatAsksForANotice) {
    struct Case {
        fakes::ScriptedAnswer answer;
        bool kept;
    };
    const Case cases[] = {
        {{.body = configs_body("0.3.10", true)}, true},
        {{.body = configs_body("1.0.0-beta", true)}, true},
        {{.body = configs_body("0.3.2", true)}, false},
        {{.body = configs_body("0.3.1", true)}, false},
        {{.body = configs_body("0.4.0", false)}, false},
        {{.body = configs_body("V1.0.0", true)}, false},
        {{.status = 500, .body = "down"}, false},
        {{.body = "not json"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        AccountWorld world;
        world.service.script(configs_route, c.answer);
        EventBackend backend;
        auto pending = std::make_shared<commands::PendingUpdate>();
        // Reports the kept version, or "none", at the moment the event goes out, which shows the
        // update was stored first.
        backend.state_when_sent = [&] {
            auto held = pending->lock();
            return held && **held ? (**held)->latest_version : std::string("none");
        };

        startup::check_for_update(fakes::app_over(backend), world.client, pending);

        EXPECT_EQ(world.routes(), std::vector<std::string>{configs_route});
        auto held = pending->lock();
        ASSERT_TRUE(held);
        // `held` is the lock; dereferencing it gives the optional pending update.
        EXPECT_EQ(held->operator*().has_value(), c.kept);
        ASSERT_EQ(backend.events.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            const auto& kept = ***held;
            EXPECT_EQ(backend.events[0].first, "update-available");
            // The payload is rebuilt from the kept version, always with `showNotification` true.
            EXPECT_EQ(backend.events[0].second, R"({"latestVersion":")" + kept.latest_version +
                                                    R"(","showNotification":true})");
            EXPECT_EQ(backend.states_at_event, std::vector<std::string>{kept.latest_version});
        }
    }
}

// Even when the pending update cannot be stored, the notice still goes out with its full payload.
TEST(UpdateCheck, APoisonedStateStillLetsTheNoticeGoOut) {
    AccountWorld world;
    world.service.script(configs_route, {.body = configs_body("0.4.0", true)});
    EventBackend backend;
    auto pending = std::make_shared<commands::PendingUpdate>();
    pending->poison();
    startup::check_for_update(fakes::app_over(backend), world.client, pending);
    ASSERT_EQ(backend.events.size(), 1u);
    EXPECT_EQ(backend.events[0],
              (std::pair<std::string, std::string>{
                  "update-available", R"({"latestVersion":"0.4.0","showNotification":true})"}));
}

// With the service stopped, the request fails and no event is sent.
TEST(UpdateCheck, WithoutAServiceNothingIsKeptOrSent) {
    AccountWorld world;
    world.service.stop();
    EventBackend backend;
    auto pending = std::make_shared<commands::PendingUpdate>();
    startup::check_for_update(fakes::app_over(backend), world.client, pending);
    EXPECT_TRUE(backend.events.empty());
}

}  // namespace
}  // namespace velmor::account_tests
