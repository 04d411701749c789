// A session bus without any Secret Service: every store call answers StorageUnavailable at once,
// and nothing is started in its place (the bus activates no services).
#include <gtest/gtest.h>

#include "keyring_items.hpp"
#include "unavailable.hpp"

namespace {

TEST(NoSecretService, EveryCallAnswersUnavailable) {
    velmor::testing::expect_every_call_unavailable("Couldn't access platform secure storage: ");
    velmor::testing::expect_unlock_unavailable();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new velmor::testing::KeyringEnvironment(false));
    return RUN_ALL_TESTS();
}
