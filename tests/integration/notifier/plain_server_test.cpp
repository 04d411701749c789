// Notifications sent to a server that does not read body markup: the body arrives exactly as
// given, markup characters included.
#include <gtest/gtest.h>

#include "notifier_on_bus.hpp"

namespace velmor::testing {
namespace {

// The same shared-suite fixture as the markup one, except that the fake server announces no body
// markup.
class PlainServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setup_ = set_up_bus(fakes::FakeServerOptions{.body_markup = false, .on_notify = {}});
    }
    static void TearDownTestSuite() { tear_down_bus(std::move(setup_)); }
    void SetUp() override { ASSERT_NE(setup_, nullptr); }

    static inline std::unique_ptr<BusSetup> setup_;
};

TEST_F(PlainServer, SendsTheBodyUnescaped) {
    struct Case {
        std::string title;
        std::string body;
    };
    // The same markup characters the markup suite expects to be escaped must arrive here exactly
    // as given, with "&amp;" and "<b>" untouched.
    const Case cases[] = {
        {"house", "casa\n[Spanish]"},
        {"<i>tag</i>", "<b>&amp;\n[markup]"},
        {"quotes", "it's \"x\" & <y>\n[general]"},
    };
    auto& notifier = *setup_->component.notifier();
    auto& server = *setup_->server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The count before sending lets each case wait for its own notification in the suite's
        // shared list.
        const auto before = server.notifications().size();
        ASSERT_TRUE(notifier.show(c.title, c.body).has_value());
        ASSERT_TRUE(server.wait_for_notifications(before + 1, std::chrono::seconds(30)));
        const auto received = server.notifications().back();
        EXPECT_EQ(received.summary, c.title);
        EXPECT_EQ(received.body, c.body);
        EXPECT_EQ(received.app_name, app_identifier);
        // at() throws when the hint is absent, and the test framework reports that as a failure.
        EXPECT_EQ(received.hints.at("desktop-entry"), "'com.velmor.app'");
        EXPECT_EQ(received.hints.at("suppress-sound"), "true");
    }
}

}  // namespace
}  // namespace velmor::testing
