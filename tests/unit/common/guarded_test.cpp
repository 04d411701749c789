// The guarded value hands out its value under the lock and reports poisoning afterwards.
#include "common/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using velmor::common::Guarded;

TEST(Guarded, HandsOutTheValueUnderTheLock) {
    Guarded<int> value(41);
    {
        auto lock = value.lock();
        ASSERT_TRUE(lock.has_value());
        **lock += 1;
    }
    EXPECT_EQ(**value.lock(), 42);
}

TEST(Guarded, IsPoisonedWhenAHolderUnwinds) {
    Guarded<int> value(1);
    try {
        auto lock = value.lock();
        throw std::runtime_error("failed inside");
    } catch (const std::runtime_error&) {
    }
    auto lock = value.lock();
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error(), "poisoned lock: another task failed inside");
    // The lock was released: a second attempt reports the same instead of blocking.
    EXPECT_FALSE(value.lock().has_value());
}

}  // namespace
