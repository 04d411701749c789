// The length of the reminder thread's "minute": a real minute, unless the end-to-end tests ask
// for a shorter one through VELMOR_TEST_MINUTE_MS so that they can run the real loop in seconds.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scheduler/scheduler.hpp"

namespace velmor::startup {

inline constexpr const char* test_minute_variable = "VELMOR_TEST_MINUTE_MS";

// Any thread. `text` is the variable's value (null when unset). Only a plain decimal number of
// milliseconds from 1 to 60000 shortens the minute; anything else, including a value with signs,
// blanks or trailing text, leaves it a real minute, so a stray setting can never make the reminders
// come faster than once a millisecond or slower than the real clock.
inline scheduler::SchedulerTiming reminder_timing(const char* text) {
    scheduler::SchedulerTiming timing;
    if (text == nullptr) return timing;
    const std::string_view value(text);
    std::int64_t milliseconds = 0;
    const char* const last = value.data() + value.size();
    const auto [end, error] = std::from_chars(value.data(), last, milliseconds);
    if (error != std::errc() || end != last) return timing;
    if (milliseconds < 1 || milliseconds > 60000) return timing;
    timing.minute = std::chrono::milliseconds(milliseconds);
    return timing;
}

// Any thread. The timing for this run, from the process's environment.
inline scheduler::SchedulerTiming reminder_timing_from_environment() {
    return reminder_timing(std::getenv(test_minute_variable));
}

}  // namespace velmor::startup
