// A wake-up channel between threads: unbounded, a message carries no data, sending never blocks.
// `WakeSender` is the sending end; once the last sender of a channel is gone, the receiver takes
// the queued messages and then sees the channel closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmor::common {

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
    // Queued messages come before `closed`.
    Received receive(std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock guard(mutex_);
        auto ready = [this] { return pending_ > 0 || senders_gone_; };
        if (deadline) {
            if (!wake_.wait_until(guard, *deadline, ready)) return Received::timeout;
        } else {
            wake_.wait(guard, ready);
        }
        if (pending_ == 0) return Received::closed;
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

    // Any thread; used by `WakeSender`. The channel closes when the count of sending ends
    // that were added falls back to zero.
    void add_sender() {
        std::lock_guard guard(mutex_);
        ++senders_;
    }
    void remove_sender() {
        {
            std::lock_guard guard(mutex_);
            if (--senders_ > 0) return;
            senders_gone_ = true;
        }
        wake_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t pending_ = 0;
    bool receiver_gone_ = false;
    std::size_t senders_ = 0;
    bool senders_gone_ = false;
};

// The sending end. Copyable; any thread. Copies count as one sending end: the channel closes when
// the last copy is gone.
class WakeSender {
  public:
    explicit WakeSender(std::shared_ptr<WakeChannel> channel)
        : channel_(std::move(channel)), sending_end_(std::make_shared<SendingEnd>(channel_)) {}
    // False when the receiving thread has ended.
    bool wake() const { return channel_->send(); }

  private:
    class SendingEnd {
      public:
        explicit SendingEnd(std::shared_ptr<WakeChannel> channel) : channel_(std::move(channel)) {
            channel_->add_sender();
        }
        ~SendingEnd() { channel_->remove_sender(); }
        SendingEnd(const SendingEnd&) = delete;
        SendingEnd& operator=(const SendingEnd&) = delete;

      private:
        std::shared_ptr<WakeChannel> channel_;
    };

    std::shared_ptr<WakeChannel> channel_;
    std::shared_ptr<SendingEnd> sending_end_;
};

}  // namespace velmor::common
