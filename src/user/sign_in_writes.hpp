// The order of the writes that decide who is signed in (the stored tokens and UserState): the
// user's own sign-in and sign-out win over a sign-in restore that began before them.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

namespace velmor::user {

// Registered as std::shared_ptr<SignInWrites>, beside UserState. `login` and `logout` make each
// of their writes through `run_user_write`, which counts it; the restore makes each of its writes
// through a RestoreWrites taken when it begins. Between the user's commands nothing is ordered:
// the last write wins. The lock is held only for the write itself (a credential-store call or a
// UserState store), never across a request to the service, so a command waits at most for one
// such write of the restore, never for its requests.
class SignInWrites {
  public:
    SignInWrites() = default;
    SignInWrites(const SignInWrites&) = delete;
    SignInWrites& operator=(const SignInWrites&) = delete;

    // Any thread. Runs `write` (a write of login or logout) under the lock and counts it, so a
    // restore that began before it writes nothing from then on. Gives what `write` gives.
    template <typename Write>
    decltype(auto) run_user_write(Write&& write) {
        const std::lock_guard guard(mutex_);
        ++user_writes_;
        return std::forward<Write>(write)();
    }

  private:
    friend class RestoreWrites;

    std::mutex mutex_;
    std::uint64_t user_writes_ = 0;
};

// The sign-in restore's side: remembers how many writes the user's commands had made when the
// restore began, and lets a write of the restore run only while that count is unchanged. The
// check and the write are one step under the lock, so a user's write can never slip between.
class RestoreWrites {
  public:
    // Any thread; made when the restore begins, before it reads the tokens.
    explicit RestoreWrites(SignInWrites& writes) : writes_(writes) {
        const std::lock_guard guard(writes_.mutex_);
        user_writes_at_start_ = writes_.user_writes_;
    }

    // Any thread. Runs `write` under the lock unless a sign-in or sign-out has written since the
    // restore began; says whether it ran. A skipped write is meant: the user's command decided.
    template <typename Write>
    bool run_unless_overtaken(Write&& write) {
        const std::lock_guard guard(writes_.mutex_);
        if (writes_.user_writes_ != user_writes_at_start_) return false;
        std::forward<Write>(write)();
        return true;
    }

  private:
    SignInWrites& writes_;
    std::uint64_t user_writes_at_start_ = 0;
};

}  // namespace velmor::user
