// The start-up work runs on a thread of its own with the asked stack size and a visible name.
#include "shell/sized_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace {

using velmor::shell::run_on_own_thread;

TEST(OwnThread, RunsWithTheStackSizeAndTheVisibleNameAndWaits) {
    std::size_t stack = 0;
    char name[32] = {};
    std::thread::id ran_on;
    // The body records the stack size and the name from inside the new thread. The checks after
    // the call rely on run_on_own_thread having waited for the body to finish.
    auto ran = run_on_own_thread("velmor-generated-context-creator", 8 * 1024 * 1024, [&] {
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
        ran_on = std::this_thread::get_id();
    });
    ASSERT_TRUE(ran) << ran.error();
    // This is GE rather than EQ because the system may report a stack larger than the one asked
    // for.
    EXPECT_GE(stack, 8u * 1024 * 1024);
    // A Linux thread name holds at most 15 characters plus the terminator, so the long name is cut
    // to its first 15.
    EXPECT_STREQ(name, "velmor-generate");
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(OwnThread, ReportsAStackSizeTheSystemRefuses) {
    bool ran = false;
    // A one-byte stack is below what the system allows, so creating the thread fails. The body
    // must not run, and the error carries the system's text.
    auto result = run_on_own_thread("tiny", 1, [&] { ran = true; });
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_FALSE(ran);
}

}  // namespace
