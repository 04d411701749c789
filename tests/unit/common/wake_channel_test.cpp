// The wake-up channel's delivery and closing: queued messages end waits at once and come before
// the closing, copies of a sender count as one sending end, a gone receiver fails the sends.
#include "common/wake_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace velmor::common {
namespace {

using namespace std::chrono_literals;
using Received = WakeChannel::Received;

// A deadline one second in the past, so receive answers at once from what is already queued or
// decided instead of waiting.
std::optional<std::chrono::steady_clock::time_point> already_passed() {
    return std::chrono::steady_clock::now() - 1s;
}

TEST(WakeChannel, DeliversEveryQueuedMessageBeforeTheClosing) {
    auto channel = std::make_shared<WakeChannel>();
    {
        WakeSender handle(channel);
        ASSERT_TRUE(handle.wake());
        ASSERT_TRUE(handle.wake());
    }
    // Both queued messages come before the closing, and closed is answered again on a later
    // receive.
    const Received expected[] = {Received::message, Received::message, Received::closed,
                                 Received::closed};
    for (const auto want : expected) EXPECT_EQ(channel->receive(already_passed()), want);
}

TEST(WakeChannel, AWaitWithoutMessageTimesOutWhileASenderLives) {
    auto channel = std::make_shared<WakeChannel>();
    WakeSender handle(channel);
    // With a sender alive and nothing queued, the passed deadline gives timeout, and try_receive
    // finds nothing.
    EXPECT_EQ(channel->receive(already_passed()), Received::timeout);
    EXPECT_FALSE(channel->try_receive());
}

TEST(WakeChannel, CopiesOfAHandleKeepTheChannelOpenUntilTheLastIsGone) {
    auto channel = std::make_shared<WakeChannel>();
    {
        auto first = std::make_unique<WakeSender>(channel);
        // The copy is made before the original goes. It alone keeps the channel open, so the
        // answer is timeout, and closed comes only once it leaves scope.
        const WakeSender copy = *first;
        first.reset();
        EXPECT_EQ(channel->receive(already_passed()), Received::timeout);
    }
    EXPECT_EQ(channel->receive(already_passed()), Received::closed);
}

TEST(WakeChannel, ClosingWakesAReceiverWaitingWithoutDeadline) {
    auto channel = std::make_shared<WakeChannel>();
    auto handle = std::make_unique<WakeSender>(channel);
    // receive with no deadline waits until something happens. Destroying the only sender must wake
    // it, and the 30-second wait_for keeps the test from hanging if it never does.
    auto received = std::async(std::launch::async, [&] { return channel->receive(std::nullopt); });
    handle.reset();
    ASSERT_EQ(received.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(received.get(), Received::closed);
}

TEST(WakeChannel, SendsFailOnceTheReceiverIsGone) {
    auto channel = std::make_shared<WakeChannel>();
    WakeSender handle(channel);
    EXPECT_TRUE(handle.wake());
    // The wake before this call succeeds. Once the receiving end is closed, wake returns false.
    channel->close_receiver();
    EXPECT_FALSE(handle.wake());
}

}  // namespace
}  // namespace velmor::common
