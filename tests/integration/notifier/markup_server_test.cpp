// Notifications sent to a server that reads body markup: the exact fields that arrive, and the
// user's text escaped so that it shows as typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "notifier_on_bus.hpp"

namespace velmor::testing {
namespace {

// Fixture whose bus, fake server and notification component are built once for the whole suite and
// shared by its tests. The server's list of received notifications therefore grows from test to
// test, which is why the tests count against an earlier size or read the last entry.
class MarkupServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The fake server announces that it reads body markup. No callback runs on each
        // notification.
        setup_ = set_up_bus(fakes::FakeServerOptions{.body_markup = true, .on_notify = {}});
    }
    static void TearDownTestSuite() { tear_down_bus(std::move(setup_)); }
    // set_up_bus reports its own failure and returns null when the bus, the server or the
    // component fails. This check stops each test before notifier() or server() dereferences that
    // null.
    void SetUp() override { ASSERT_NE(setup_, nullptr); }

    static platform::Notifier& notifier() { return *setup_->component.notifier(); }
    static fakes::FakeNotificationServer& server() { return *setup_->server; }

    static inline std::unique_ptr<BusSetup> setup_;
};

TEST_F(MarkupServer, SendsTheTitleAsSummaryAndTheBodyWithItsMarkupEscaped) {
    struct Case {
        std::string title;
        std::string body;
        std::string arriving_body;
    };
    // arriving_body is the body after escaping for a markup server. For example, "<b>&amp;"
    // arrives as "&lt;b&gt;&amp;amp;", so even an entity the user typed shows literally. Plain
    // text, an empty title and non-ASCII text pass unchanged.
    const Case cases[] = {
        {"house", "casa\n[Spanish]", "casa\n[Spanish]"},
        {"<i>tag</i> & co", "<b>&amp;\n[markup]", "&lt;b&gt;&amp;amp;\n[markup]"},
        {"quotes", "it's \"x\"\n[general]", "it&apos;s &quot;x&quot;\n[general]"},
        {"", "\n[general]", "\n[general]"},
        {"Straße", "улица\n[Русский]", "улица\n[Русский]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case waits for one more notification than the shared list held before it. A fixed
        // count would wrongly pass on entries left by earlier cases or tests.
        const auto before = server().notifications().size();
        ASSERT_TRUE(notifier().show(c.title, c.body).has_value());
        ASSERT_TRUE(server().wait_for_notifications(before + 1, std::chrono::seconds(30)));
        // Copies the newest entry, the one this case sent, out of the server's list.
        const auto received = server().notifications().back();
        EXPECT_EQ(received.summary, c.title);  // a summary is never read as markup
        EXPECT_EQ(received.body, c.arriving_body);
    }
}

TEST_F(MarkupServer, SendsSilentlyUnderTheIdentifierWithoutIconOrActions) {
    ASSERT_TRUE(notifier().show("house", "casa\n[Spanish]").has_value());
    ASSERT_TRUE(server().wait_for_notifications(1, std::chrono::seconds(30)));
    const auto received = server().notifications().back();
    // The app name is the identifier that set_up_bus gave the component's AppCore.
    EXPECT_EQ(received.app_name, app_identifier);
    EXPECT_EQ(received.app_icon, "");
    EXPECT_THAT(received.actions, ::testing::IsEmpty());
    EXPECT_EQ(received.replaces_id, 0u);
    EXPECT_THAT(received.hints, ::testing::Contains(::testing::Pair("suppress-sound", "true")));
    // The desktop-entry hint is compared in the text form the fake server records: the string
    // value appears in single quotes, while suppress-sound appears as a bare true.
    EXPECT_THAT(received.hints,
                ::testing::Contains(::testing::Pair("desktop-entry", "'com.velmor.app'")));
    for (const char* unwanted : {"sound-file", "sound-name", "image-path", "image-data"}) {
        EXPECT_FALSE(received.hints.contains(unwanted)) << unwanted;
    }
}

TEST_F(MarkupServer, RefusesTextThatIsNotUtf8AndSendsNothing) {
    // "caf\xc3" ends in the middle of a multi-byte sequence. The second string keeps its NUL
    // because its length is given explicitly.
    const std::string bad = "caf\xc3";
    const std::string with_nul("a\0b", 3);
    struct Case {
        std::string title;
        std::string body;
    };
    const Case cases[] = {{bad, "fine"}, {"fine", bad}, {with_nul, "fine"}, {"fine", with_nul}};
    // Taken once before all the refusals, so the check after them can require exactly one new
    // notification.
    const auto before = server().notifications().size();
    for (const auto& c : cases) {
        auto shown = notifier().show(c.title, c.body);
        ASSERT_FALSE(shown.has_value());
        EXPECT_EQ(shown.error(), "notification text is not valid UTF-8");
    }
    // A notification sent after the refusals arrives next: none of the refused ones went out.
    ASSERT_TRUE(notifier().show("after", "x").has_value());
    ASSERT_TRUE(server().wait_for_notifications(before + 1, std::chrono::seconds(30)));
    const auto received = server().notifications();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back().summary, "after");
}

TEST(NotificationComponent, OffersNoNotifierBeforeItIsInitialised) {
    platform::NotificationComponent component;
    // A default-constructed component that was never initialised has no notifier to hand out.
    EXPECT_EQ(component.notifier(), nullptr);
}

}  // namespace
}  // namespace velmor::testing
