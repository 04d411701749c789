// The keyring ending while its unlock prompt is open, against a real gnome-keyring on a private bus
// (killed mid-prompt, so this program has one of its own), a fake prompter that never answers and
// the fake service on loopback: the sign-in fails as soon as the keyring leaves the bus rather than
// when the unlock limit runs out, and nothing is sent to the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "account_fixture.hpp"
#include "bounded.hpp"
#include "call_monitor.hpp"
#include "commands/account_commands.hpp"
#include "keyring_items.hpp"
#include "prompter/fake_prompter.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace {

using namespace velmor::testing;
using Clock = std::chrono::steady_clock;
using velmor::account_tests::AccountWorld;
using velmor::account_tests::sign_in_route;
using velmor::account_tests::tokens_body;
using velmor::fakes::FakePrompter;
using velmor::fakes::PromptAnswer;
using velmor::user::TokenStore;

KeyringEnvironment* keyring = nullptr;

TEST(KeyringGone, ASignInWhoseKeyringEndsDuringThePromptFailsAtOnce) {
    AccountWorld world;
    world.service.script(sign_in_route, {.body = tokens_body("acc-1", "ref-1")});
    velmor::user::UserState user;
    lock_default_collection();
    auto prompter = FakePrompter::start(keyring->rig().address(), PromptAnswer::never);
    ASSERT_TRUE(prompter) << prompter.error();
    CallMonitor monitor;
    // A real sign-in's unlock limit: an answer that came only when it ran out would trip the hang
    // bound long before.
    TokenStore store = TokenStore::on_platform();

    // The keyring is killed once its prompt is up and waiting for the user.
    Clock::time_point killed_at;
    bool killed = false;
    std::thread killer([&] {
        if (!(*prompter)->wait_for_shown(hang_bound)) return;
        killed_at = Clock::now();
        keyring->rig().kill_keyring();
        killed = true;
    });
    Clock::time_point answered_at;
    const auto profile = within_bound("login", [&] {
        auto answer =
            velmor::commands::login(world.client, store, user, *world.sign_in_writes,
                                    "ann@example.org", velmor::common::SecretString("secret"));
        answered_at = Clock::now();
        return answer;
    });
    killer.join();

    ASSERT_TRUE(killed) << "the prompt was never shown";
    const auto after_kill =
        std::chrono::duration<double, std::milli>(answered_at - killed_at).count();
    std::printf("the sign-in answered %.2f ms after the keyring was killed\n", after_kill);
    ::testing::Test::RecordProperty("answered_after_kill_ms", std::to_string(after_kill));

    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error(),
              "KEYRING_ERROR: Couldn't access platform secure storage: the keyring service went "
              "away during the unlock prompt");
    EXPECT_TRUE(world.service.requests().empty());
    const auto calls = monitor.calls();
    EXPECT_THAT(calls, ::testing::Contains("org.freedesktop.Secret.Prompt.Prompt"));
    EXPECT_THAT(calls,
                ::testing::Not(::testing::Contains("org.freedesktop.Secret.Prompt.Dismiss")));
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
