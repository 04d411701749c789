// A locked default collection: every store call answers StorageUnavailable at once, and nothing
// asks the Secret Service to unlock, create or prompt (a prompt would wait forever here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bounded.hpp"
#include "call_monitor.hpp"
#include "keyring_items.hpp"
#include "platform/credential_vault/secret_service_vault.hpp"
#include "user/token_store.hpp"

namespace {

using namespace velmor::testing;
using velmor::platform::CredentialError;
using velmor::platform::SecretServiceVault;
using velmor::user::TokenStore;
using Kind = CredentialError::Kind;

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

    const auto saved = within_bound("save_tokens", [&] { return store.save_tokens("a-2", "r-2"); });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, Kind::StorageUnavailable);
    EXPECT_EQ(saved.error().text,
              "Couldn't access platform secure storage: the default collection is locked");
    EXPECT_FALSE(within_bound("load_tokens", [&] { return store.load_tokens().has_value(); }));
    EXPECT_FALSE(within_bound("save_access_token",
                              [&] { return store.save_access_token("a-3").has_value(); }));
    within_bound("delete_tokens", [&] {
        store.delete_tokens();
        return true;
    });

    SecretServiceVault vault(service_name);
    EXPECT_EQ(within_bound("read", [&] { return vault.read("access_token"); }).error().kind,
              Kind::StorageUnavailable);
    EXPECT_EQ(within_bound("remove", [&] { return vault.remove("access_token"); }).error().kind,
              Kind::StorageUnavailable);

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
