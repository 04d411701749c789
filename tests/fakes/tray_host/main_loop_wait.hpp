// Runs the default main context until a condition holds, for tests whose peers answer through it.
#pragma once

#include <chrono>
#include <functional>

namespace velmor::fakes {

// The thread that owns the default main context only. Iterates it until `done` is true (true) or
// `timeout` has passed (false). Wakes at least every few milliseconds to look at `done`.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace velmor::fakes
