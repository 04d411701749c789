// The second start's side of the hand-over: reach the running instance's socket and send it the
// message.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace velmor::single_instance {

// Any thread; blocks for at most about `patience` plus the send time-out. Connects to
// `socket_path`, retrying while nobody listens yet (the running instance takes its lock a moment
// before it listens), checks that the listener runs as this user and sends `message` whole.
// `follow_up` is sent after it on a best-effort basis: a listener that knows only the message
// may close the connection before it, and the hand-over has still succeeded.
std::expected<void, std::string> send_handover(const std::string& socket_path,
                                               std::span<const std::uint8_t> message,
                                               std::chrono::milliseconds patience,
                                               std::span<const std::uint8_t> follow_up = {});

}  // namespace velmor::single_instance
