// A locked default collection: every store call answers StorageUnavailable at once, and neither
// they nor the sign-in restore and sign-out ask the Secret Service to unlock, create or prompt (a
// prompt would wait forever here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "account_fixture.hpp"
#include "call_monitor.hpp"
#include "commands/account_commands.hpp"
#include "keyring_items.hpp"
#include "startup/startup_tasks.hpp"
#include "tray_host/recording_backend.hpp"
#include "unavailable.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace {

using namespace velmor::testing;
using velmor::user::TokenStore;

// The monitor saw the store's calls (so seeing no unlock means something), and none of them could
// unlock, create, prompt or delete.
void expect_no_call_that_unlocks_or_prompts(const std::set<std::string>& calls) {
    EXPECT_THAT(calls, ::testing::Contains("org.freedesktop.Secret.Service.ReadAlias"));
    for (const char* forbidden :
         {"org.freedesktop.Secret.Service.Unlock",
          "org.freedesktop.Secret.Service.CreateCollection",
          "org.freedesktop.Secret.Collection.CreateItem", "org.freedesktop.Secret.Prompt.Prompt",
          "org.freedesktop.Secret.Item.Delete"}) {
        EXPECT_THAT(calls, ::testing::Not(::testing::Contains(forbidden)));
    }
}

// Both items are still there, locked, with their old secrets out of reach.
void expect_both_items_locked() {
    const auto items = items_for();
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_TRUE(item.locked);
        EXPECT_TRUE(item.secret.empty());
    }
}

// Two tokens stored, then the collection locked, once per program: as a desktop that logged in
// automatically finds them. No case may change that.
struct LockedKeyring : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_TRUE(TokenStore::on_platform().save_tokens("access-1", "refresh-1"));
        lock_default_collection();
    }
};

TEST_F(LockedKeyring, AnswersUnavailableAtOnceWithoutAnyPrompt) {
    CallMonitor monitor;

    expect_every_call_unavailable(
        "Couldn't access platform secure storage: the default collection is locked");

    expect_no_call_that_unlocks_or_prompts(monitor.calls());
    expect_both_items_locked();
}

// Only an explicit sign-in asks for an unlock: the restore at start-up and the sign-out go on
// without one, quietly.
TEST_F(LockedKeyring, TheRestoreAndTheSignOutNeverAskForAnUnlock) {
    TokenStore store = TokenStore::on_platform();
    velmor::account_tests::AccountWorld world;
    velmor::fakes::RecordingBackend backend;
    auto user = std::make_shared<velmor::user::UserState>();
    CallMonitor monitor;

    within_bound("restore", [&] {
        velmor::startup::restore_session(velmor::fakes::app_over(backend), world.client, user,
                                         world.sign_in_writes, store);
        return true;
    });
    const auto signed_out = within_bound(
        "logout", [&] { return velmor::commands::logout(store, *user, *world.sign_in_writes); });

    EXPECT_TRUE(signed_out);
    EXPECT_TRUE(world.service.requests().empty());
    auto held = user->lock();
    ASSERT_TRUE(held);
    EXPECT_EQ(**held, std::nullopt);
    expect_no_call_that_unlocks_or_prompts(monitor.calls());
    expect_both_items_locked();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment(true));
    return RUN_ALL_TESTS();
}
