// No session bus at all: every store call answers StorageUnavailable. The runtime folder is an
// empty one of the test's own, so no desktop session's bus can be found by accident.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "unavailable.hpp"

namespace {

TEST(NoSessionBus, EveryCallAnswersUnavailable) {
    velmor::testing::expect_every_call_unavailable("Couldn't access platform secure storage: ");
    velmor::testing::expect_unlock_unavailable();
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
