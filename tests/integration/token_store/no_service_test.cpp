// A session bus without any Secret Service: every store call answers StorageUnavailable at once,
// and nothing is started in its place (the bus activates no services).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bounded.hpp"
#include "keyring_items.hpp"
#include "platform/credential_vault/secret_service_vault.hpp"
#include "user/token_store.hpp"

namespace {

using namespace velmor::testing;
using velmor::platform::CredentialError;
using velmor::platform::SecretServiceVault;
using velmor::user::TokenStore;
using Kind = CredentialError::Kind;

TEST(NoSecretService, EveryCallAnswersUnavailable) {
    const TokenStore store = TokenStore::on_platform();
    const auto saved = within_bound("save_tokens", [&] { return store.save_tokens("a", "r"); });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, Kind::StorageUnavailable);
    EXPECT_THAT(saved.error().text,
                ::testing::StartsWith("Couldn't access platform secure storage: "));
    EXPECT_FALSE(within_bound("load_tokens", [&] { return store.load_tokens().has_value(); }));
    within_bound("delete_tokens", [&] {
        store.delete_tokens();
        return true;
    });

    SecretServiceVault vault(service_name);
    EXPECT_EQ(within_bound("read", [&] { return vault.read("access_token"); }).error().kind,
              Kind::StorageUnavailable);
    EXPECT_EQ(within_bound("remove", [&] { return vault.remove("access_token"); }).error().kind,
              Kind::StorageUnavailable);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment(false));
    return RUN_ALL_TESTS();
}
