// The worker pool of the asynchronous run time. Its tasks wait on the network and the keyring, so
// no task may wait for a thread while others wait: a task starts a new thread whenever no thread
// is idle (up to a high cap), and threads that stay idle for a while end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmor::shell {

class TaskPool {
  public:
    struct Limits {
        // Threads running at once; tasks beyond the cap queue until a thread is free.
        std::size_t max_threads = 64;
        // An idle thread ends after waiting this long without a task.
        std::chrono::milliseconds idle_time{10'000};
    };

    explicit TaskPool(Limits limits);
    TaskPool() : TaskPool(Limits{}) {}
    // Stops taking tasks, drops the ones not started and waits for running ones to finish (except
    // the task that destroys the pool, which finishes on its own thread afterwards).
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Any thread. Hands `task` to an idle thread, or to a new one when none is idle; never waits
    // for it. A task must not throw: an escaping exception is caught and dropped so the worker
    // lives on.
    void spawn(std::function<void()> task);

    // Any thread. The threads alive now, busy or idle.
    std::size_t thread_count() const;

  private:
    struct Shared {
        Limits limits;
        mutable std::mutex mutex;
        std::condition_variable wake;   // a task was queued, or the pool is stopping
        std::condition_variable ended;  // a thread ended
        std::deque<std::function<void()>> queue;
        std::vector<std::thread::id> threads;  // the ids of the live threads
        std::size_t idle = 0;                  // threads waiting for a task
        bool stopping = false;
    };
    static void work(const std::shared_ptr<Shared>& shared);
    // Called with the lock held; false when the system would not start another thread.
    static bool start_thread(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace velmor::shell
