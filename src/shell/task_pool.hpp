// The worker pool of the asynchronous run time: a fixed set of threads and one task queue.
#pragma once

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
    // Starts `threads` workers (at least 2).
    explicit TaskPool(std::size_t threads);
    // Stops taking tasks, drops the ones not started and waits for running ones to finish.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Any thread. Queues `task`; never waits for it. A task must not throw: an escaping
    // exception is caught and dropped so the worker lives on.
    void spawn(std::function<void()> task);

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
    };
    static void work(Shared& shared);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace velmor::shell
