// A bus without a notification server: showing fails with an error value, again and again,
// without crashing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "notifier_on_bus.hpp"

namespace velmor::testing {
namespace {

class NoServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setup_ = set_up_bus(std::nullopt); }
    static void TearDownTestSuite() { tear_down_bus(std::move(setup_)); }
    void SetUp() override { ASSERT_NE(setup_, nullptr); }

    static inline std::unique_ptr<BusSetup> setup_;
};

TEST_F(NoServer, ShowingFailsWithTheBusError) {
    auto& notifier = *setup_->component.notifier();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto shown = notifier.show("house", "<b>casa</b>\n[Spanish]");
        ASSERT_FALSE(shown.has_value());
        EXPECT_THAT(shown.error(), ::testing::HasSubstr("ServiceUnknown"));
    }
}

}  // namespace
}  // namespace velmor::testing
