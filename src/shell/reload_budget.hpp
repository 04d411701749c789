// How often a page whose web process died is loaded again: at most a few times in any minute, so
// a page that dies as soon as it loads is not loaded over and over.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace velmor::shell {

// Not thread-safe: it belongs to the thread that owns the page.
class ReloadBudget {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ReloadBudget(std::size_t reloads = 3, Clock::duration window = std::chrono::minutes(1))
        : reloads_(reloads), window_(window) {}

    // Spends one reload at `now` when fewer than the budget's reloads were spent in the window
    // before it, and says whether it did.
    bool take(Clock::time_point now) {
        while (!spent_.empty() && now - spent_.front() >= window_) spent_.pop_front();
        if (spent_.size() >= reloads_) return false;
        spent_.push_back(now);
        return true;
    }

    std::size_t reloads() const { return reloads_; }

  private:
    std::size_t reloads_;
    Clock::duration window_;
    std::deque<Clock::time_point> spent_;
};

}  // namespace velmor::shell
