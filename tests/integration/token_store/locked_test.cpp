// A locked default collection: every store call answers StorageUnavailable at once, and nothing
// asks the Secret Service to unlock, create or prompt (a prompt would wait forever here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "call_monitor.hpp"
#include "keyring_items.hpp"
#include "unavailable.hpp"
#include "user/token_store.hpp"

namespace {

using namespace velmor::testing;
using velmor::user::TokenStore;

void lock_default_collection() {
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error ? error->message : "no default collection");
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service(), objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(locked, 1);
}

TEST(LockedKeyring, AnswersUnavailableAtOnceWithoutAnyPrompt) {
    const TokenStore store = TokenStore::on_platform();
    ASSERT_TRUE(store.save_tokens("access-1", "refresh-1"));
    lock_default_collection();
    CallMonitor monitor;

    expect_every_call_unavailable(
        "Couldn't access platform secure storage: the default collection is locked");

    const auto calls = monitor.calls();
    // The monitor saw the store's calls, so seeing no unlock below means something.
    EXPECT_THAT(calls, ::testing::Contains("org.freedesktop.Secret.Service.ReadAlias"));
    for (const char* forbidden :
         {"org.freedesktop.Secret.Service.Unlock",
          "org.freedesktop.Secret.Service.CreateCollection",
          "org.freedesktop.Secret.Collection.CreateItem", "org.freedesktop.Secret.Prompt.Prompt",
          "org.freedesktop.Secret.Item.Delete"}) {
        EXPECT_THAT(calls, ::testing::Not(::testing::Contains(forbidden)));
    }

    // Both items are still there, locked, with their old secrets out of reach.
    const auto items = items_for();
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_TRUE(item.locked);
        EXPECT_TRUE(item.secret.empty());
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment(true));
    return RUN_ALL_TESTS();
}
