// Worker pool: threads take tasks from one queue in the order they were spawned.
#include "shell/task_pool.hpp"

#include <algorithm>

namespace velmor::shell {

TaskPool::TaskPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 2);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
    {
        std::lock_guard guard(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TaskPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(mutex_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            task();
        } catch (...) {
            // Meant: a failing task must not take the worker down; tasks report through replies.
        }
    }
}

}  // namespace velmor::shell
