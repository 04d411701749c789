// Event subscriptions of the pages and the scripts that deliver events to them.
#include "shell/event_bus.hpp"

#include <gtest/gtest.h>

namespace {

using velmor::shell::EventBus;

TEST(EventBus, DeliversToEverySubscriberWithItsHandlerAndId) {
    EventBus bus;
    // listen takes a window label, an event name and the page's handler number, and returns a
    // subscription id.
    auto first = bus.listen("main", "update-available", 4);
    auto second = bus.listen("about", "update-available", 1);
    ASSERT_TRUE(first && second);
    // A subscriber of another event gets no delivery of update-available.
    ASSERT_TRUE(bus.listen("main", "auth-state-changed", 5));
    // One delivery per subscriber of the event, in the order they subscribed. Each script calls
    // window.__bridgeDeliver with that subscriber's handler number and an object holding the
    // event, its own id and the JSON-encoded payload.
    auto deliveries = bus.deliveries("update-available", {{"latestVersion", "0.4.0"}});
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].window_label, "main");
    EXPECT_EQ(deliveries[0].script,
              "window.__bridgeDeliver(4, {\"event\":\"update-available\",\"id\":" +
                  std::to_string(*first) + ",\"payload\":{\"latestVersion\":\"0.4.0\"}});");
    EXPECT_EQ(deliveries[1].window_label, "about");
    // Two subscriptions to the same event get different ids.
    EXPECT_NE(*first, *second);
}

TEST(EventBus, EncodesThePayloadSoItCannotBreakOutOfTheScript) {
    EventBus bus;
    ASSERT_TRUE(bus.listen("main", "auth-state-changed", 1));
    // The payload is JSON-encoded into the script: the quote is escaped, so it cannot close the
    // string early, and the invalid byte 0xFF comes out as the UTF-8 bytes of U+FFFD.
    auto deliveries = bus.deliveries("auth-state-changed", "\"});alert(1);//\xff");
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_NE(deliveries[0].script.find(R"("payload":"\"});alert(1);//)"
                                        "\xef\xbf\xbd"
                                        R"("})"),
              std::string::npos)
        << deliveries[0].script;
}

TEST(EventBus, RefusesEventNamesThatAreNotPlainNames) {
    EventBus bus;
    // Names may use only the listed ASCII characters: empty names, spaces, quotes and parentheses,
    // and non-ASCII letters are all refused, with the name repeated in the error.
    for (const char* name : {"", "a b", "x');alert(1)//", "naïve"}) {
        auto id = bus.listen("main", name, 1);
        ASSERT_FALSE(id) << name;
        EXPECT_EQ(id.error(), std::string("invalid event name `") + name +
                                  "`: use one or more of a-z, A-Z, 0-9, '-', '/', ':' and '_'");
    }
}

TEST(EventBus, EndsOneSubscriptionOnlyForItsOwnWindowAndEvent) {
    EventBus bus;
    auto id = *bus.listen("main", "update-available", 1);
    // unlisten ends a subscription only when the window, the event and the id all match. The two
    // mismatched calls change nothing and report no error.
    bus.unlisten("about", "update-available", id);
    bus.unlisten("main", "auth-state-changed", id);
    EXPECT_EQ(bus.deliveries("update-available", nullptr).size(), 1u);
    bus.unlisten("main", "update-available", id);
    EXPECT_TRUE(bus.deliveries("update-available", nullptr).empty());
}

TEST(EventBus, ForgetsEverySubscriptionOfAReplacedPage) {
    EventBus bus;
    ASSERT_TRUE(bus.listen("main", "update-available", 1));
    ASSERT_TRUE(bus.listen("main", "auth-state-changed", 2));
    ASSERT_TRUE(bus.listen("about", "update-available", 1));
    // forget_window drops every subscription of that label across all events, and leaves other
    // windows' subscriptions in place.
    bus.forget_window("main");
    auto deliveries = bus.deliveries("update-available", nullptr);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].window_label, "about");
    EXPECT_TRUE(bus.deliveries("auth-state-changed", nullptr).empty());
}

}  // namespace
