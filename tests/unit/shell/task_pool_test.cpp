// The worker pool runs every spawned task off the calling thread, never lets a task wait behind
// busy threads below its cap, lets idle threads end, and survives a throwing task.
#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using velmor::shell::TaskPool;

TEST(TaskPool, RunsTasksOnWorkerThreads) {
    TaskPool pool;
    // The promise carries the worker's thread id back; if it differs from the test thread's id,
    // spawn did not run the task inline.
    std::promise<std::thread::id> ran;
    pool.spawn([&] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

TEST(TaskPool, KeepsWorkingAfterATaskThrows) {
    TaskPool pool;
    // If a throw ended the workers or the pool, the fifth task's promise would not be fulfilled
    // within five seconds.
    for (int i = 0; i < 4; ++i) pool.spawn([] { throw std::runtime_error("task failed"); });
    std::promise<void> ran;
    pool.spawn([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// Tasks that block until `release`; counts how many run at once.
class Gate {
  public:
    // Each caller counts itself in and wakes the waiters before it blocks, so wait_running sees
    // every arrival; it leaves only after release().
    void enter() {
        std::unique_lock guard(mutex_);
        ++running_;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_; });
        --running_;
    }
    // This returns false unless the count equals count exactly within ten seconds. The predicate
    // is checked again on each notify_all from enter() or release().
    bool wait_running(int count) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return running_ == count; });
    }
    int running() {
        std::lock_guard guard(mutex_);
        return running_;
    }
    // open_ is set under the mutex and never reset, so every enter() that is blocked now or
    // arrives later returns.
    void release() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Changed only under mutex_.
    int running_ = 0;
    bool open_ = false;
};

TEST(TaskPool, ATaskNeverWaitsBehindBusyThreadsBelowTheCap) {
    Gate gate;
    {
        TaskPool pool;
        // These tasks stay blocked until release(), so every one that reaches enter() holds a
        // thread of its own.
        for (int i = 0; i < 50; ++i) pool.spawn([&] { gate.enter(); });
        // Fifty tasks that never end on their own all run: none waits for a thread.
        EXPECT_TRUE(gate.wait_running(50));
        std::promise<void> ran;
        // Fifty threads are busy, yet this task must still start within five seconds, so the
        // default cap is above fifty.
        pool.spawn([&] { ran.set_value(); });
        EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        gate.release();
    }
    // After the pool has been destroyed, no released task is still inside enter().
    EXPECT_EQ(gate.running(), 0);
}

TEST(TaskPool, TasksBeyondTheCapWaitForAFreeThread) {
    Gate gate;
    // The ten-second idle time is far longer than the test, so no thread ends while the count is
    // checked.
    TaskPool pool({.max_threads = 3, .idle_time = std::chrono::seconds(10)});
    std::promise<void> fourth;
    for (int i = 0; i < 3; ++i) pool.spawn([&] { gate.enter(); });
    pool.spawn([&] { fourth.set_value(); });
    ASSERT_TRUE(gate.wait_running(3));
    // The count stays at three, not four, so the fourth task has no thread of its own.
    EXPECT_EQ(pool.thread_count(), 3u);
    auto ran = fourth.get_future();
    // The fourth task must still be waiting after 100 ms, while all three threads are blocked.
    EXPECT_EQ(ran.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    gate.release();
    // Once release() frees a thread, the waiting fourth task runs.
    EXPECT_EQ(ran.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(TaskPool, IdleThreadsEndAfterTheirIdleTimeAndNewOnesStartForLaterTasks) {
    TaskPool pool({.max_threads = 64, .idle_time = std::chrono::milliseconds(50)});
    // Each task is awaited before the next is spawned, so the pool may reuse one thread for all
    // five.
    for (int i = 0; i < 5; ++i) {
        std::promise<void> ran;
        pool.spawn([&] { ran.set_value(); });
        ran.get_future().wait();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With a 50 ms idle time, every thread should end well before the ten-second deadline; the
    // count is polled every 10 ms.
    while (pool.thread_count() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pool.thread_count(), 0u);
    std::promise<void> again;
    // After all threads have ended, a new spawn must start a fresh one.
    pool.spawn([&] { again.set_value(); });
    EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace

namespace {

TEST(TaskPool, CanBeDestroyedByItsOwnTask) {
    auto pool = std::make_shared<TaskPool>();
    std::promise<void> done;
    auto finished = done.get_future();
    // The raw pointer is taken before the move, because pool is empty once it has been moved into
    // the lambda.
    auto* raw = pool.get();
    raw->spawn([pool = std::move(pool), &done]() mutable {
        // The test passes only if destroying the pool from inside its own worker returns and lets
        // the task go on to fulfil the promise.
        pool.reset();  // the last reference: the pool is destroyed on its own worker
        done.set_value();
    });
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
