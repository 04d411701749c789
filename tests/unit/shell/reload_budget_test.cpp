// A page that keeps dying is loaded again at most three times in any minute.
#include "shell/reload_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velmor::shell::ReloadBudget;
using namespace std::chrono_literals;

// One reload request, given as an offset from the test's start time, and whether the budget is
// expected to grant it.
struct Attempt {
    std::chrono::seconds at;
    bool allowed;
};

struct Case {
    const char* name;
    std::vector<Attempt> attempts;
};

// The cases trace a sliding one-minute window. In "a minute after the first", the grant at 0 s has
// left the window by 60 s, so 60 s is granted. At 61 s the grants at 20, 40 and 60 s fill the
// window, so it is refused. At 80 s the 20 s grant has aged out, so it is granted again. The
// "refusals spend nothing" case shows that refused takes at 3 s and 4 s do not push the next grant
// past 60 s.
TEST(ReloadBudget, AllowsThreeReloadsInAnyMinute) {
    const std::vector<Case> cases = {
        {"three at once, then none", {{0s, true}, {0s, true}, {0s, true}, {0s, false}}},
        {"the fourth within the minute is refused",
         {{0s, true}, {20s, true}, {40s, true}, {59s, false}}},
        {"a minute after the first, one more",
         {{0s, true}, {20s, true}, {40s, true}, {60s, true}, {61s, false}, {80s, true}}},
        {"refusals spend nothing",
         {{0s, true}, {1s, true}, {2s, true}, {3s, false}, {4s, false}, {60s, true}}},
        {"spread out, never refused",
         {{0s, true}, {30s, true}, {61s, true}, {95s, true}, {130s, true}, {170s, true}}},
    };
    for (const auto& test : cases) {
        ReloadBudget budget;
        // The start is a fixed point built from the clock's epoch, not the current time, so the
        // outcome never depends on when the test runs.
        const auto start = ReloadBudget::Clock::time_point{} + 1000s;
        for (const auto& attempt : test.attempts) {
            EXPECT_EQ(budget.take(start + attempt.at), attempt.allowed)
                << test.name << ", at " << attempt.at.count() << " s";
        }
    }
}

TEST(ReloadBudget, TakesItsSizeAndWindowFromItsMaker) {
    // With a budget of one per ten seconds, a take at exactly 10 s is granted, so a grant stops
    // counting once the full window has passed.
    ReloadBudget budget(1, 10s);
    const auto start = ReloadBudget::Clock::time_point{} + 1000s;
    EXPECT_TRUE(budget.take(start));
    EXPECT_FALSE(budget.take(start + 9s));
    EXPECT_TRUE(budget.take(start + 10s));
    // Two takes have been granted and one refused, yet reloads() is expected to report 1.
    EXPECT_EQ(budget.reloads(), 1u);
}

}  // namespace
