// The checks shared by the cases without usable storage: every store and vault call answers
// StorageUnavailable, each within the hang bound, and nothing reports anything else.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bounded.hpp"
#include "platform/credential_vault/secret_service_vault.hpp"
#include "user/token_store.hpp"

namespace velmor::testing {

// `text_start`: how the error text of a write must begin.
inline void expect_every_call_unavailable(const std::string& text_start) {
    using Kind = platform::CredentialError::Kind;
    const user::TokenStore store = user::TokenStore::on_platform();
    const auto saved = within_bound("save_tokens", [&] { return store.save_tokens("a-2", "r-2"); });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, Kind::StorageUnavailable);
    EXPECT_THAT(saved.error().text, ::testing::StartsWith(text_start));
    const auto access =
        within_bound("save_access_token", [&] { return store.save_access_token("a-3"); });
    ASSERT_FALSE(access);
    EXPECT_EQ(access.error().kind, Kind::StorageUnavailable);
    EXPECT_FALSE(within_bound("load_tokens", [&] { return store.load_tokens().has_value(); }));
    within_bound("delete_tokens", [&] {
        store.delete_tokens();
        return true;
    });

    platform::SecretServiceVault vault("com.velmor.app");
    const auto read = within_bound("read", [&] { return vault.read("access_token"); });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, Kind::StorageUnavailable);
    const auto removed = within_bound("remove", [&] { return vault.remove("access_token"); });
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind, Kind::StorageUnavailable);
}

// The sign-in's unlock, where there is no keyring to unlock: StorageUnavailable within the hang
// bound, as every store call answers, so the sign-in fails before anything is sent.
inline void expect_unlock_unavailable() {
    using Kind = platform::CredentialError::Kind;
    const user::TokenStore store = user::TokenStore::on_platform();
    const auto unlocked =
        within_bound("unlock_for_sign_in", [&] { return store.unlock_for_sign_in(); });
    ASSERT_FALSE(unlocked);
    EXPECT_EQ(unlocked.error().kind, Kind::StorageUnavailable);
    EXPECT_THAT(unlocked.error().text,
                ::testing::StartsWith("Couldn't access platform secure storage: "));
}

}  // namespace velmor::testing
