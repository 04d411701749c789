// The token store against a real gnome-keyring on a private bus: what it writes (labels,
// attributes, the secret as UTF-8 text in the default collection), what it reads back, the length
// limit, and items written by other software.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "keyring_items.hpp"
#include "platform/credential_vault/secret_service_vault.hpp"
#include "user/token_store.hpp"

namespace {

using namespace velmor::testing;
using velmor::platform::CredentialError;
using velmor::platform::SecretServiceVault;
using velmor::user::TokenStore;
using Kind = CredentialError::Kind;

// Clears every item of the service before each test, so counts and secrets reflect only that
// test's writes. The store member is built before SetUp runs, so building it must not depend on
// the keyring being empty.
struct KeyringTest : ::testing::Test {
    void SetUp() override { clear_service_items(); }
    TokenStore store = TokenStore::on_platform();
};

// Records a failure unless the account has exactly one item, but still returns something: the
// first item's secret, or an empty string when there are none. This lets callers compare without
// indexing an empty vector.
std::string only_secret(const std::string& account) {
    const auto items = items_for(account);
    EXPECT_EQ(items.size(), 1u) << account;
    return items.empty() ? std::string() : items.front().secret;
}

TEST_F(KeyringTest, SavesTwoItemsOtherProgramsCanFind) {
    // The access token carries a two-byte UTF-8 character, so the check below shows the bytes are
    // stored unchanged.
    ASSERT_TRUE(store.save_tokens("access \xC3\xA9 1", "refresh-1"));
    const std::string collection = default_collection_path();
    ASSERT_FALSE(collection.empty());
    struct Expected {
        const char* account;
        const char* label;
        const char* secret;
    };
    const Expected expected[] = {
        {"access_token", "access_token.com.velmor.app", "access \xC3\xA9 1"},
        {"refresh_token", "refresh_token.com.velmor.app", "refresh-1"},
    };
    for (const auto& e : expected) {
        const auto items = items_for(e.account);
        ASSERT_EQ(items.size(), 1u) << e.account;
        EXPECT_EQ(items[0].label, e.label);
        EXPECT_EQ(items[0].attributes.at("service"), "com.velmor.app");
        EXPECT_EQ(items[0].attributes.at("account"), e.account);
        EXPECT_EQ(items[0].secret, e.secret);  // UTF-8 bytes, as a text lookup shows them
        // A path under the default collection's path shows the item was written into that
        // collection.
        EXPECT_THAT(items[0].object_path, ::testing::StartsWith(collection + "/"));
    }
    // A search with no account finds both items and nothing else, so the store adds no items
    // beyond these two.
    EXPECT_EQ(items_for().size(), 2u);

    const auto loaded = store.load_tokens();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->access_token.str(), "access \xC3\xA9 1");
    EXPECT_EQ(loaded->refresh_token.str(), "refresh-1");
}

TEST_F(KeyringTest, SavedTokensShowInATextLookupWithSecretTool) {
    ASSERT_TRUE(store.save_tokens("access \xC3\xA9 1", "refresh-1"));
    for (const auto& [account, secret] : {std::pair{"access_token", "access \xC3\xA9 1"},
                                          std::pair{"refresh_token", "refresh-1"}}) {
        // Each account gets its own secret-tool lookup by the same two attributes. secret-tool is
        // found through PATH.
        const gchar* argv[] = {"secret-tool", "lookup", "service", "com.velmor.app",
                               "account",     account,  nullptr};
        gchar* out = nullptr;
        gint status = 0;
        GError* error = nullptr;
        // A failed spawn ends the whole test, not just this loop pass.
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                 nullptr, nullptr, &out, nullptr, &status, &error))
            << error->message;
        std::string shown = out;
        g_free(out);
        // A nonzero exit status counts as a failure for that account.
        EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << account;
        // At most one trailing newline is dropped before comparing.
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        EXPECT_EQ(shown, secret) << account;
    }
}

TEST_F(KeyringTest, SavingAgainReplacesTheItems) {
    ASSERT_TRUE(store.save_tokens("access-1", "refresh-1"));
    ASSERT_TRUE(store.save_tokens("access-2", "refresh-2"));
    // only_secret also checks that the second save left one item per account rather than adding a
    // second.
    EXPECT_EQ(only_secret("access_token"), "access-2");
    EXPECT_EQ(only_secret("refresh_token"), "refresh-2");
}

// load_tokens gives nothing unless both items exist. The refresh-only item is written directly
// with libsecret, since the store is used here only for whole saves and access-token saves.
TEST_F(KeyringTest, LoadsNoneUnlessBothItemsAreThere) {
    EXPECT_FALSE(store.load_tokens()) << "empty keyring";
    ASSERT_TRUE(store.save_access_token("access-only"));
    EXPECT_FALSE(store.load_tokens()) << "only the access token";
    clear_service_items();
    store_as_other_software("refresh_token", "refresh-only");
    EXPECT_FALSE(store.load_tokens()) << "only the refresh token";
}

TEST_F(KeyringTest, KeepsTheLengthLimitInUtf16CodeUnits) {
    // ASCII characters are one UTF-16 code unit each, so 1280 of them sit exactly at the limit and
    // 1281 are one over.
    const std::string at_limit(1280, 'a');
    ASSERT_TRUE(store.save_tokens(at_limit, "refresh-1"));
    EXPECT_EQ(only_secret("access_token"), at_limit);

    // Over the limit: refused with the platform's text and nothing of it written.
    const auto refused = store.save_tokens(std::string(1281, 'b'), "refresh-2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (CredentialError{Kind::SecretTooLong,
                               "Attribute 'password encoded as UTF-16' is longer than platform "
                               "limit of 2560 chars"}));
    // Both items still hold the first save's values.
    EXPECT_EQ(only_secret("access_token"), at_limit);
    EXPECT_EQ(only_secret("refresh_token"), "refresh-1");

    // A refresh token over the limit: the new access token is written all the same.
    const auto half = store.save_tokens("access-3", std::string(1281, 'r'));
    ASSERT_FALSE(half);
    EXPECT_EQ(half.error().kind, Kind::SecretTooLong);
    // After this partial save the pair is access-3 with refresh-1.
    EXPECT_EQ(only_secret("access_token"), "access-3");
    EXPECT_EQ(only_secret("refresh_token"), "refresh-1");
}

TEST_F(KeyringTest, SaveAccessTokenLeavesTheRefreshItemAlone) {
    ASSERT_TRUE(store.save_tokens("access-1", "refresh-1"));
    const auto before = items_for("refresh_token");
    ASSERT_TRUE(store.save_access_token("access-2"));
    EXPECT_EQ(only_secret("access_token"), "access-2");
    const auto after = items_for("refresh_token");
    ASSERT_EQ(after.size(), 1u);
    // An unchanged object path shows the refresh item was neither rewritten nor replaced.
    EXPECT_EQ(after[0].object_path, before[0].object_path);
    EXPECT_EQ(after[0].secret, "refresh-1");
}

TEST_F(KeyringTest, DeletesBothItemsAndIsQuietWhenNoneAreLeft) {
    ASSERT_TRUE(store.save_tokens("access-1", "refresh-1"));
    store.delete_tokens();
    EXPECT_TRUE(items_for().empty());
    // A delete on an already empty keyring must not fail the test.
    store.delete_tokens();

    // The second delete is made even though the first finds nothing.
    store_as_other_software("refresh_token", "refresh-only");
    store.delete_tokens();
    EXPECT_TRUE(items_for().empty());
}

TEST_F(KeyringTest, ReadsItemsOtherSoftwareWroteOnlyWhenTheyAreUtf8Text) {
    struct Case {
        const char* name;
        std::string access;
        bool read;
    };
    const Case cases[] = {
        {"UTF-8 text under another label and content type", "from elsewhere \xE2\x82\xAC", true},
        {"empty secret", "", true},
        {"Latin-1 bytes", "caf\xE9", false},
        {"UTF-16 bytes", std::string("\xE9\0t\0", 4), false},
        {"cut-off character", "abc\xF0\x9F", false},
    };
    for (const auto& c : cases) {
        // Clearing in each pass keeps one case's items from lingering into the next case's search.
        clear_service_items();
        store_as_other_software("access_token", c.access);
        store_as_other_software("refresh_token", "refresh-1");
        const auto loaded = store.load_tokens();
        // Text that is not valid UTF-8 makes the whole load give nothing. Valid text loads
        // whatever label or content type it was stored under.
        ASSERT_EQ(loaded.has_value(), c.read) << c.name;
        if (loaded) {
            EXPECT_EQ(loaded->access_token.str(), c.access) << c.name;
        }
    }
}

TEST_F(KeyringTest, VaultTellsMissingEntriesAndBadSecretsApart) {
    SecretServiceVault vault(service_name);
    // Talks to the vault directly, so the kind of each error can be checked without the token
    // store in between.
    const auto missing_read = vault.read("access_token");
    ASSERT_FALSE(missing_read);
    EXPECT_EQ(missing_read.error(),
              (CredentialError{Kind::EntryMissing, "No matching entry found in secure storage"}));
    const auto missing_remove = vault.remove("access_token");
    ASSERT_FALSE(missing_remove);
    EXPECT_EQ(missing_remove.error().kind, Kind::EntryMissing);

    store_as_other_software("access_token", "\xFF\xFE");
    const auto bad = vault.read("access_token");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::BadSecret);
    // The error text must not echo the raw invalid byte.
    EXPECT_THAT(bad.error().text, ::testing::Not(::testing::HasSubstr("\xFF")));

    // Bytes that are not UTF-8 are never written, so what is stored stays readable as text.
    const auto refused = vault.write("refresh_token", "caf\xE9");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::BadSecret);
    // A refused write leaves no item at all under that account.
    EXPECT_TRUE(items_for("refresh_token").empty());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment(true));
    return RUN_ALL_TESTS();
}
