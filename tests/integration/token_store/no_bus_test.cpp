// No session bus at all: every store call answers StorageUnavailable. The runtime folder is an
// empty one of the test's own, so no desktop session's bus can be found by accident.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bounded.hpp"
#include "platform/credential_vault/secret_service_vault.hpp"
#include "user/token_store.hpp"

namespace {

using namespace velmor::testing;
using velmor::platform::CredentialError;
using velmor::platform::SecretServiceVault;
using velmor::user::TokenStore;
using Kind = CredentialError::Kind;

TEST(NoSessionBus, EveryCallAnswersUnavailable) {
    const TokenStore store = TokenStore::on_platform();
    const auto saved = within_bound("save_tokens", [&] { return store.save_tokens("a", "r"); });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, Kind::StorageUnavailable);
    EXPECT_THAT(saved.error().text,
                ::testing::StartsWith("Couldn't access platform secure storage: "));
    EXPECT_FALSE(within_bound("load_tokens", [&] { return store.load_tokens().has_value(); }));

    SecretServiceVault vault("com.velmor.app");
    EXPECT_EQ(within_bound("remove", [&] { return vault.remove("access_token"); }).error().kind,
              Kind::StorageUnavailable);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char folder[] = "/tmp/velmor-no-bus-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(folder);
    return result;
}
