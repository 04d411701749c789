// What the fake prompter's prompts have been through, shared by the prompter's thread (which
// writes it) and the test (which reads and waits on it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmor::fakes {

class PromptRecord {
  public:
    // Every member is safe on any thread.
    void note_shown() {
        change([this] { ++shown_; });
    }
    void note_closed() {
        change([this] { ++closed_; });
    }
    int shown() const {
        std::lock_guard guard(mutex_);
        return shown_;
    }
    // Waits until at least one prompt has been shown; false when `timeout` passed first.
    bool wait_for_shown(std::chrono::milliseconds timeout) const {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [this] { return shown_ > 0; });
    }
    // Waits until at least one prompt has been closed; false when `timeout` passed first.
    bool wait_for_close(std::chrono::milliseconds timeout) const {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [this] { return closed_ > 0; });
    }

  private:
    template <typename Step>
    void change(Step step) {
        {
            std::lock_guard guard(mutex_);
            step();
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int shown_ = 0;
    int closed_ = 0;
};

}  // namespace velmor::fakes
