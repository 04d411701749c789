// The token store over the in-memory vault: the order of writes, reads and deletes, what a
// failure at each step leaves behind, the length limit and the sign-in's unlock limit.
#include "user/token_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/credential_vault/memory_vault.hpp"

namespace {

using velmor::platform::CredentialError;
using velmor::platform::MemoryVault;
using velmor::user::TokenStore;
using Kind = CredentialError::Kind;
using Op = MemoryVault::Operation;
using Call = MemoryVault::Call;

// The error text every save is expected to return for a token longer than 1280 UTF-16 code units,
// which is the boundary the cases below probe.
const std::string too_long_text =
    "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
// A storage failure injected into vault operations; the tests expect the store to pass it back
// unchanged.
const CredentialError refused{Kind::StorageFailure, "Platform secure storage failure: refused"};

// The store shares ownership of the vault, so a test can inspect the vault's recorded calls and
// stored entries after each store operation.
struct TokenStoreTest : ::testing::Test {
    std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
    TokenStore store{vault};
};

// The access token is written before the refresh token, and a load reads both values back as they
// were saved.
TEST_F(TokenStoreTest, SavesBothTokensAccessFirstAndLoadsThemBack) {
    ASSERT_TRUE(store.save_tokens("access-1", "refresh-1"));
    EXPECT_THAT(vault->calls(), ::testing::ElementsAre(Call{Op::write, "access_token"},
                                                       Call{Op::write, "refresh_token"}));
    const auto tokens = store.load_tokens();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->access_token.str(), "access-1");
    EXPECT_EQ(tokens->refresh_token.str(), "refresh-1");
}

// When the first write fails, save returns that error and never attempts the refresh write, so the
// refresh token stored earlier survives.
TEST_F(TokenStoreTest, FailedAccessWriteLeavesRefreshTokenUntouched) {
    vault->put("refresh_token", "old-refresh");
    vault->fail(Op::write, "access_token", refused);
    EXPECT_EQ(store.save_tokens("access-2", "refresh-2"), std::unexpected(refused));
    EXPECT_THAT(vault->calls(), ::testing::ElementsAre(Call{Op::write, "access_token"}));
    EXPECT_EQ(vault->stored("refresh_token"), "old-refresh");
}

// The access write has already succeeded when the refresh write fails, and it is not undone: the
// vault ends up holding the new access token beside the old refresh token.
TEST_F(TokenStoreTest, FailedRefreshWriteKeepsTheNewAccessToken) {
    vault->put("refresh_token", "old-refresh");
    vault->fail(Op::write, "refresh_token", refused);
    EXPECT_EQ(store.save_tokens("access-2", "refresh-2"), std::unexpected(refused));
    EXPECT_EQ(vault->stored("access_token"), "access-2");
    EXPECT_EQ(vault->stored("refresh_token"), "old-refresh");
}

// Each token's length is checked just before it is written. An over-long access token therefore
// stops the save before any write, while an over-long refresh token is refused only after the
// access token has been written (see the last case). For example, 1279 'a' plus one astral
// character is 1279 + 2 = 1281 units and is refused, while 640 astral characters are 1280 units
// (2560 UTF-8 bytes) and are accepted.
TEST_F(TokenStoreTest, RefusesTokensOverTheLimitBeforeWritingAnything) {
    // Lengths in UTF-16 code units: a character outside the Basic Multilingual Plane counts two.
    const std::string astral = "\xF0\x9F\x94\x91";  // 🔑
    std::string pairs_640;
    for (int i = 0; i < 640; ++i) pairs_640 += astral;
    struct Case {
        const char* name;
        std::string access;
        std::string refresh;
        bool accepted;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases = {
        {"both at the limit",
         std::string(1280, 'a'),
         std::string(1280, 'r'),
         true,
         {{Op::write, "access_token"}, {Op::write, "refresh_token"}}},
        {"access one over", std::string(1281, 'a'), "r", false, {}},
        {"access over through a surrogate pair", std::string(1279, 'a') + astral, "r", false, {}},
        {"access of 640 pairs fits",
         pairs_640,
         "r",
         true,
         {{Op::write, "access_token"}, {Op::write, "refresh_token"}}},
        {"refresh one over", "a", std::string(1281, 'r'), false, {{Op::write, "access_token"}}},
    };
    // Each case gets its own vault seeded with old values, so a refused or skipped write is
    // visible as the old value remaining.
    for (const auto& c : cases) {
        auto vault = std::make_shared<MemoryVault>();
        vault->put("access_token", "old-access");
        vault->put("refresh_token", "old-refresh");
        const TokenStore store(vault);
        const auto saved = store.save_tokens(c.access, c.refresh);
        EXPECT_EQ(saved.has_value(), c.accepted) << c.name;
        if (!saved) {
            EXPECT_EQ(saved.error(), (CredentialError{Kind::SecretTooLong, too_long_text}))
                << c.name;
        }
        EXPECT_EQ(vault->calls(), c.calls) << c.name;
        // A refused token leaves its entry as it was; one written before it stays written.
        const bool access_written = c.calls.size() >= 1;
        const bool refresh_written = c.calls.size() == 2;
        EXPECT_EQ(vault->stored("access_token"), access_written ? c.access : "old-access")
            << c.name;
        EXPECT_EQ(vault->stored("refresh_token"), refresh_written ? c.refresh : "old-refresh")
            << c.name;
    }
}

// Saving a single token writes only the access entry. An over-long value is refused with the same
// text and leaves the earlier access value in place.
TEST_F(TokenStoreTest, SaveAccessTokenNeverTouchesTheRefreshToken) {
    vault->put("refresh_token", "old-refresh");
    ASSERT_TRUE(store.save_access_token("access-3"));
    EXPECT_THAT(vault->calls(), ::testing::ElementsAre(Call{Op::write, "access_token"}));
    EXPECT_EQ(vault->stored("access_token"), "access-3");

    const auto refused_long = store.save_access_token(std::string(1281, 'a'));
    ASSERT_FALSE(refused_long);
    EXPECT_EQ(refused_long.error().text, too_long_text);
    EXPECT_EQ(vault->stored("access_token"), "access-3");
}

// A load reads the access entry first and stops at the first entry that is missing or not valid
// UTF-8, so the refresh entry is read only after the access entry has decoded. A lone 0xFF byte
// and a truncated 0xC3 lead byte are both invalid UTF-8.
TEST_F(TokenStoreTest, LoadsNoneWhenEitherTokenCannotBeRead) {
    struct Case {
        const char* name;
        std::optional<std::string> access;
        std::optional<std::string> refresh;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, {{Op::read, "access_token"}}},
        {"only refresh stored: it is not read", {}, "r", {{Op::read, "access_token"}}},
        {"only access stored", "a", {}, {{Op::read, "access_token"}, {Op::read, "refresh_token"}}},
        {"access not UTF-8", "\xFF", "r", {{Op::read, "access_token"}}},
        {"refresh not UTF-8",
         "a",
         "\xC3",
         {{Op::read, "access_token"}, {Op::read, "refresh_token"}}},
    };
    for (const auto& c : cases) {
        auto vault = std::make_shared<MemoryVault>();
        if (c.access) vault->put("access_token", *c.access);
        if (c.refresh) vault->put("refresh_token", *c.refresh);
        EXPECT_FALSE(TokenStore(vault).load_tokens()) << c.name;
        EXPECT_EQ(vault->calls(), c.calls) << c.name;
    }
}

// A read error on the refresh entry makes the load return no tokens rather than an error value.
TEST_F(TokenStoreTest, LoadsNoneWhenTheStorageFails) {
    vault->put("access_token", "a");
    vault->put("refresh_token", "r");
    vault->fail(Op::read, "refresh_token",
                {Kind::StorageUnavailable, "Couldn't access platform secure storage: locked"});
    EXPECT_FALSE(store.load_tokens());
}

// Empty strings round-trip as present tokens, which is distinct from the nothing-stored case
// above.
TEST_F(TokenStoreTest, EmptyTokensAreTokens) {
    ASSERT_TRUE(store.save_tokens("", ""));
    const auto tokens = store.load_tokens();
    ASSERT_TRUE(tokens);
    EXPECT_TRUE(tokens->access_token.empty());
    EXPECT_TRUE(tokens->refresh_token.empty());
}

// A failed removal of the access entry does not stop the removal of the refresh entry. After heal,
// a second delete over two missing entries still makes both calls, bringing the total to 4.
TEST_F(TokenStoreTest, DeleteTriesBothEntriesWhateverTheFirstGives) {
    vault->put("refresh_token", "r");
    vault->fail(Op::remove, "access_token", refused);
    store.delete_tokens();
    EXPECT_THAT(vault->calls(), ::testing::ElementsAre(Call{Op::remove, "access_token"},
                                                       Call{Op::remove, "refresh_token"}));
    EXPECT_FALSE(vault->stored("refresh_token"));

    vault->heal();
    store.delete_tokens();  // nothing left: both missing, nothing reported
    EXPECT_EQ(vault->calls().size(), 4u);
}

// The vault waits as long as the store says, two minutes unless told otherwise, and its refusal
// comes back as it was.
TEST_F(TokenStoreTest, AsksTheVaultToUnlockWithinItsLimit) {
    using namespace std::chrono_literals;
    // This store uses a 250 ms limit, while the fixture's store uses the default of 120000 ms.
    const TokenStore limited(vault, 250ms);
    ASSERT_TRUE(store.unlock_for_sign_in());
    ASSERT_TRUE(limited.unlock_for_sign_in());
    EXPECT_THAT(vault->unlock_limits(), ::testing::ElementsAre(120000ms, 250ms));
    EXPECT_THAT(vault->calls(), ::testing::ElementsAre(Call{Op::unlock_for_sign_in, ""},
                                                       Call{Op::unlock_for_sign_in, ""}));

    const CredentialError stays_locked{
        Kind::StorageUnavailable,
        "Couldn't access platform secure storage: the default collection is locked"};
    // Unlock calls are recorded and failed under an empty key.
    vault->fail(Op::unlock_for_sign_in, "", stays_locked);
    EXPECT_EQ(store.unlock_for_sign_in(), std::unexpected(stays_locked));
}

}  // namespace
