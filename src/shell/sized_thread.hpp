// Running one job on a short-lived thread with a given stack size and name, and
// waiting for it (the start-up context is assembled this way).
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace velmor::shell {

// The system shows at most this many characters of a thread's name.
inline constexpr std::size_t visible_thread_name_length = 15;

// Any thread. Starts a thread with `stack_size` bytes of stack whose visible name is the first
// characters of `name`, runs `work` on it and waits for it to end. The error is the system's
// description of why the thread could not be started. `work` must not throw.
std::expected<void, std::string> run_on_own_thread(std::string_view name, std::size_t stack_size,
                                                   const std::function<void()>& work);

}  // namespace velmor::shell
