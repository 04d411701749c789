// Worker pool: queued tasks go to idle threads first; a task that would otherwise wait starts a
// thread of its own, so a task that waits on the network never holds up the ones behind it.
#include "shell/task_pool.hpp"

#include <algorithm>
#include <system_error>

namespace velmor::shell {

TaskPool::TaskPool(Limits limits) : shared_(std::make_shared<Shared>()) {
    shared_->limits = limits;
    shared_->limits.max_threads = std::max<std::size_t>(limits.max_threads, 1);
}

TaskPool::~TaskPool() {
    std::unique_lock guard(shared_->mutex);
    shared_->stopping = true;
    shared_->queue.clear();
    shared_->wake.notify_all();
    // A task may hold the last reference to the pool's owner; its own thread cannot wait for
    // itself, so it finishes that task and ends on its own (it keeps the shared part alive).
    const auto own = std::ranges::find(shared_->threads, std::this_thread::get_id());
    const std::size_t remaining = own == shared_->threads.end() ? 0 : 1;
    shared_->ended.wait(guard, [&] { return shared_->threads.size() <= remaining; });
}

void TaskPool::spawn(std::function<void()> task) {
    const std::lock_guard guard(shared_->mutex);
    if (shared_->stopping) return;
    shared_->queue.push_back(std::move(task));
    // An idle thread that was woken but has not taken its task yet still counts as idle, and
    // its task is still queued: each queued task needs an idle thread of its own.
    if (shared_->idle >= shared_->queue.size() ||
        shared_->threads.size() >= shared_->limits.max_threads || !start_thread(shared_)) {
        // When no thread could be started the task waits for the next thread that is free.
        shared_->wake.notify_one();
    }
}

std::size_t TaskPool::thread_count() const {
    const std::lock_guard guard(shared_->mutex);
    return shared_->threads.size();
}

bool TaskPool::start_thread(const std::shared_ptr<Shared>& shared) {
    try {
        std::thread thread([shared] { work(shared); });
        shared->threads.push_back(thread.get_id());
        // The pool waits for its threads through `threads` and `ended`, never by joining, so a
        // thread can outlive a pool that its own task destroyed.
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void TaskPool::work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock guard(shared->mutex);
    for (;;) {
        if (shared->queue.empty() && !shared->stopping) {
            ++shared->idle;
            const bool woken = shared->wake.wait_for(guard, shared->limits.idle_time, [&] {
                return shared->stopping || !shared->queue.empty();
            });
            --shared->idle;
            if (!woken) break;
        }
        if (shared->stopping) break;
        std::function<void()> task = std::move(shared->queue.front());
        shared->queue.pop_front();
        guard.unlock();
        try {
            task();
        } catch (...) {
            // Meant: a failing task must not take the worker down; tasks report through replies.
        }
        // The task's captures go before the lock is taken again: they may own the pool itself.
        task = nullptr;
        guard.lock();
    }
    std::erase(shared->threads, std::this_thread::get_id());
    shared->ended.notify_all();
}

}  // namespace velmor::shell
