// Worker pool: threads take tasks from one queue in the order they were spawned.
#include "shell/task_pool.hpp"

#include <algorithm>

namespace velmor::shell {

TaskPool::TaskPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
    threads = std::max<std::size_t>(threads, 2);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([shared = shared_] { work(*shared); });
    }
}

TaskPool::~TaskPool() {
    {
        std::lock_guard guard(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    for (auto& worker : workers_) {
        // A task may hold the last reference to the pool's owner; its own thread cannot join
        // itself, so it finishes that task and ends on its own (it keeps the queue alive).
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }
}

void TaskPool::spawn(std::function<void()> task) {
    {
        std::lock_guard guard(shared_->mutex);
        if (shared_->stopping) return;
        shared_->queue.push_back(std::move(task));
    }
    shared_->wake.notify_one();
}

void TaskPool::work(Shared& shared) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(shared.mutex);
            shared.wake.wait(guard, [&] { return shared.stopping || !shared.queue.empty(); });
            if (shared.stopping) return;
            task = std::move(shared.queue.front());
            shared.queue.pop_front();
        }
        try {
            task();
        } catch (...) {
            // Meant: a failing task must not take the worker down; tasks report through replies.
        }
    }
}

}  // namespace velmor::shell
