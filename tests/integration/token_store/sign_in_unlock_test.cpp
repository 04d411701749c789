// Signing in with the default collection locked, against a real gnome-keyring on a private bus and
// the fake service on loopback: the unlock is asked for before anything is sent, and answered by a
// fake desktop prompter (typing the keyring's password, dismissing, never answering) or by none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "account_fixture.hpp"
#include "bounded.hpp"
#include "call_monitor.hpp"
#include "commands/account_commands.hpp"
#include "keyring_items.hpp"
#include "prompter/fake_prompter.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace {

using namespace std::chrono_literals;
using namespace velmor::testing;
using velmor::account_tests::AccountWorld;
using velmor::account_tests::me_body;
using velmor::account_tests::me_route;
using velmor::account_tests::sign_in_route;
using velmor::account_tests::tokens_body;
using velmor::fakes::FakePrompter;
using velmor::fakes::PromptAnswer;
using velmor::user::TokenStore;

KeyringEnvironment* keyring = nullptr;

// Ample for a prompter that answers; the case that waits it out sets its own.
constexpr auto answer_limit = 5000ms;

std::unique_ptr<FakePrompter> start_prompter(PromptAnswer answer) {
    auto prompter =
        FakePrompter::start(keyring->rig().address(), answer, keyring->rig().password());
    EXPECT_TRUE(prompter) << prompter.error();
    return prompter ? std::move(*prompter) : nullptr;
}

struct SignInTest : ::testing::Test {
    AccountWorld world;
    velmor::user::UserState user;

    void SetUp() override {
        clear_service_items();
        world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
        world.service.script(me_route, {.body = me_body("42", "ann@example.org")});
    }

    // Signs in on a thread of its own, as the worker pool does, while this thread holds the
    // default main context and never runs it: an unlock that relied on the GTK main loop would
    // hear no answer and fail.
    std::expected<velmor::user::UserProfile, std::string> sign_in(TokenStore store) {
        GMainContext* main_context = g_main_context_default();
        EXPECT_TRUE(g_main_context_acquire(main_context));
        auto answer = within_bound("login", [&] {
            return velmor::commands::login(world.client, store, user, *world.sign_in_writes,
                                           "ann@example.org",
                                           velmor::common::SecretString("secret"));
        });
        g_main_context_release(main_context);
        return answer;
    }
};

TEST_F(SignInTest, AnUnlockedCollectionSignsInWithoutAnyPrompt) {
    CallMonitor monitor;
    const TokenStore store = TokenStore::on_platform(answer_limit);
    // The one step the sign-in adds on an unlocked collection: the lock check.
    ASSERT_TRUE(
        within_bound("unlock_for_sign_in, unlocked", [&] { return store.unlock_for_sign_in(); }));

    const auto profile = sign_in(store);
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(world.routes(), (std::vector<std::string>{sign_in_route, me_route}));
    const auto calls = monitor.calls();
    EXPECT_THAT(calls, ::testing::Contains("org.freedesktop.Secret.Service.ReadAlias"));
    EXPECT_THAT(calls,
                ::testing::Not(::testing::Contains("org.freedesktop.Secret.Service.Unlock")));
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains("org.freedesktop.Secret.Prompt.Prompt")));
}

TEST_F(SignInTest, ALockedCollectionThatTheUserUnlocksSignsIn) {
    lock_default_collection();
    const auto prompter = start_prompter(PromptAnswer::type_password);
    ASSERT_TRUE(prompter);
    CallMonitor monitor;
    std::set<std::string> calls_at_sign_in;
    world.service.set_control_hook([&](const std::string&, const std::string& path,
                                       const std::string&, velmor::fakes::ScriptedAnswer&) {
        if (path == "/api/v1/users/sign-in") calls_at_sign_in = monitor.calls();
        return false;
    });

    const auto profile = sign_in(TokenStore::on_platform(answer_limit));

    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->id, "42");
    EXPECT_EQ(profile->email, "ann@example.org");
    EXPECT_EQ(prompter->prompts_shown(), 1);
    EXPECT_EQ(world.routes(), (std::vector<std::string>{sign_in_route, me_route}));
    // The unlock and its prompt were made before the password went out.
    EXPECT_THAT(calls_at_sign_in,
                ::testing::IsSupersetOf({"org.freedesktop.Secret.Service.Unlock",
                                         "org.freedesktop.Secret.Prompt.Prompt"}));
    for (const auto& [account, secret] :
         {std::pair{"access_token", "acc-1"}, std::pair{"refresh_token", "ref-1"}}) {
        const auto items = items_for(account);
        ASSERT_EQ(items.size(), 1u) << account;
        EXPECT_FALSE(items[0].locked) << account;
        EXPECT_EQ(items[0].secret, secret);
    }
    auto held = user.lock();
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->operator*().has_value());
    EXPECT_EQ((**held)->id, "42");
}

// Each way the collection stays locked: the sign-in fails with the store's text, the service
// never hears of it, and the keyring goes on serving. The prompt is never dismissed: gnome-keyring
// 42 aborts on a Dismiss of an unlock prompt still shown, so one left unanswered stays open.
TEST_F(SignInTest, ALockedCollectionThatStaysLockedFailsBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        std::optional<PromptAnswer> prompter;  // none: no prompter on the bus
        std::chrono::milliseconds limit;
        const char* text;
        bool waits_out_the_limit;
    };
    const Case cases[] = {
        {"the user dismisses the prompt", PromptAnswer::dismiss, answer_limit,
         "KEYRING_ERROR: Couldn't access platform secure storage: the default collection is locked "
         "and its unlock prompt was dismissed or could not be shown",
         false},
        {"no prompter in the session", std::nullopt, answer_limit,
         "KEYRING_ERROR: Couldn't access platform secure storage: the default collection is locked "
         "and its unlock prompt was dismissed or could not be shown",
         false},
        {"nobody answers within the limit", PromptAnswer::never, 500ms,
         "KEYRING_ERROR: Couldn't access platform secure storage: the default collection is locked "
         "and its unlock prompt got no answer within 500 ms",
         true},
    };
    lock_default_collection();
    const std::string collection = default_collection_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.service.clear_requests();
        const auto prompter = c.prompter ? start_prompter(*c.prompter) : nullptr;
        CallMonitor monitor;

        const auto started = std::chrono::steady_clock::now();
        const auto profile = sign_in(TokenStore::on_platform(c.limit));
        const auto took = std::chrono::steady_clock::now() - started;

        ASSERT_FALSE(profile);
        EXPECT_EQ(profile.error(), c.text);
        EXPECT_TRUE(world.service.requests().empty());
        const auto calls = monitor.calls();
        EXPECT_THAT(calls, ::testing::Contains("org.freedesktop.Secret.Prompt.Prompt"));
        EXPECT_THAT(calls,
                    ::testing::Not(::testing::Contains("org.freedesktop.Secret.Prompt.Dismiss")));
        if (prompter) {
            EXPECT_EQ(prompter->prompts_shown(), 1);
        }
        if (c.waits_out_the_limit) {
            EXPECT_GE(took, c.limit);
            ASSERT_TRUE(prompter);
            EXPECT_FALSE(prompter->wait_for_close(0ms)) << "the prompt was taken from the user";
        }
        // The keyring is still there, its collection locked and nothing stored.
        EXPECT_EQ(default_collection_path(), collection);
        EXPECT_TRUE(items_for().empty());
    }
    auto held = user.lock();
    ASSERT_TRUE(held);
    EXPECT_EQ(**held, std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    keyring = new KeyringEnvironment(true);
    ::testing::AddGlobalTestEnvironment(keyring);
    return RUN_ALL_TESTS();
}
