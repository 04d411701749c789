// Running a store call with a bound on the wait, so a call that would hang on a prompt fails the
// test program instead of stalling the suite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace velmor::testing {

// The bound only guards against a hang; how fast the answer comes is printed, not checked.
inline constexpr auto hang_bound = std::chrono::seconds(10);

template <typename Call>
auto within_bound(const char* what, Call call) {
    using Result = decltype(call());
    auto promise = std::make_shared<std::promise<Result>>();
    auto answer = promise->get_future();
    const auto started = std::chrono::steady_clock::now();
    std::thread([promise, call] { promise->set_value(call()); }).detach();
    if (answer.wait_for(hang_bound) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not answer within " << hang_bound.count() << " s";
        std::fflush(nullptr);
        // The stuck call cannot be cancelled; leave at once rather than wait for it at exit.
        _exit(1);
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("%s answered in %.2f ms\n", what, static_cast<double>(took.count()) / 1000.0);
    return answer.get();
}

}  // namespace velmor::testing
