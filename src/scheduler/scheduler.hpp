// The reminder thread: while reminders are on, it shows one random word of an active topic as a
// desktop notification every `interval_minutes`, and starts a fresh wait on every wake-up.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "common/wake_channel.hpp"
#include "db/db_state.hpp"
#include "platform/notifier/notifier.hpp"

namespace velmor::scheduler {

using common::WakeChannel;
// The sending end of the reminder thread's channel, registered as a shared state; the store's
// `update_settings` sends on it.
using SchedulerHandle = common::WakeSender;

// How long one minute of the interval lasts; tests shorten it to run the real loop quickly.
struct SchedulerTiming {
    std::chrono::steady_clock::duration minute = std::chrono::minutes(1);
};

// Any thread (setup calls it once). Starts the detached reminder thread and returns the sending
// end of its channel; `db` and `notifier` must not be null. The only error is a thread that cannot
// be created: "failed to spawn thread: " and the system's message.
std::expected<SchedulerHandle, std::string> start_scheduler(
    std::shared_ptr<db::DbState> db, std::shared_ptr<platform::Notifier> notifier,
    SchedulerTiming timing = {});

// The body of the reminder thread; returns when the channel closes, when the lock of `db` is
// poisoned, or on an unexpected failure. On return the channel's receiver is closed, so later
// wake-ups report that the thread has ended.
void run_scheduler(const std::shared_ptr<WakeChannel>& channel,
                   const std::shared_ptr<db::DbState>& db,
                   const std::shared_ptr<platform::Notifier>& notifier,
                   SchedulerTiming timing) noexcept;

// Any thread. When a wait of `interval_minutes` begun at `now` ends: values below 1 count as one
// minute; none when the end lies beyond what the clock can represent (then only a wake-up ends it).
std::optional<std::chrono::steady_clock::time_point> wait_deadline(
    std::int64_t interval_minutes, SchedulerTiming timing,
    std::chrono::steady_clock::time_point now);

}  // namespace velmor::scheduler
