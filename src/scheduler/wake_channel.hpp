// The reminder thread's wake-up channel: unbounded, a message carries no data, sending never
// blocks. `SchedulerHandle` is the sending end that the store commands use.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

namespace velmor::scheduler {

class WakeChannel {
public:
    enum class Received { message, timeout, closed };

    // Any thread. Queues one message; false when the receiving end is gone.
    bool send() {
        {
            std::lock_guard guard(mutex_);
            if (receiver_gone_) return false;
            ++pending_;
        }
        wake_.notify_one();
        return true;
    }

    // Receiving thread only. Takes one message, waiting until `deadline` (none: without limit).
    Received receive(std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock guard(mutex_);
        auto ready = [this] { return pending_ > 0; };
        if (deadline) {
            if (!wake_.wait_until(guard, *deadline, ready)) return Received::timeout;
        } else {
            wake_.wait(guard, ready);
        }
        --pending_;
        return Received::message;
    }

    // Receiving thread only. Takes one message if one is queued, without waiting.
    bool try_receive() {
        std::lock_guard guard(mutex_);
        if (pending_ == 0) return false;
        --pending_;
        return true;
    }

    // Receiving thread only, when it ends: later sends fail.
    void close_receiver() {
        std::lock_guard guard(mutex_);
        receiver_gone_ = true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t pending_ = 0;
    bool receiver_gone_ = false;
};

// The sending end, registered as a shared state. Copyable; any thread.
class SchedulerHandle {
public:
    explicit SchedulerHandle(std::shared_ptr<WakeChannel> channel) : channel_(std::move(channel)) {}
    // False when the reminder thread has ended; callers ignore that.
    bool wake() const { return channel_->send(); }

private:
    std::shared_ptr<WakeChannel> channel_;
};

}  // namespace velmor::scheduler
