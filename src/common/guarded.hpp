// A value behind a mutex that becomes poisoned when a thread unwinds out of a held lock;
// every later lock attempt then reports the poisoning instead of handing out the value.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <utility>

namespace velmor::common {

// The text every state reports once its lock is poisoned.
inline constexpr const char* poisoned_lock_text = "poisoned lock: another task failed inside";

template <typename T>
class Guarded {
  public:
    class Lock {
      public:
        Lock(Lock&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (owner_ == nullptr) return;
            if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }

        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }

      private:
        friend class Guarded;
        explicit Lock(Guarded* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
        Guarded* owner_;
        int exceptions_;
    };

    template <typename... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Any thread. Waits for the mutex; a poisoned value is released at once and reported.
    std::expected<Lock, std::string> lock() {
        mutex_.lock();
        if (poisoned_) {
            mutex_.unlock();
            return std::unexpected(std::string(poisoned_lock_text));
        }
        return Lock(this);
    }

    // Any thread. Marks the value as left in an unknown state (used when a holder failed).
    void poison() {
        std::lock_guard guard(mutex_);
        poisoned_ = true;
    }

    bool is_poisoned() {
        std::lock_guard guard(mutex_);
        return poisoned_;
    }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

}  // namespace velmor::common
