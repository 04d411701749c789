// The worker pool runs every spawned task off the calling thread and survives a throwing task.
#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using velmor::shell::TaskPool;

TEST(TaskPool, RunsTasksOnWorkerThreads) {
    TaskPool pool(2);
    std::promise<std::thread::id> ran;
    pool.spawn([&] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

TEST(TaskPool, KeepsWorkingAfterATaskThrows) {
    TaskPool pool(2);
    for (int i = 0; i < 4; ++i) pool.spawn([] { throw std::runtime_error("task failed"); });
    std::promise<void> ran;
    pool.spawn([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace

namespace {

TEST(TaskPool, CanBeDestroyedByItsOwnTask) {
    auto pool = std::make_shared<TaskPool>(2);
    std::promise<void> done;
    auto finished = done.get_future();
    auto* raw = pool.get();
    raw->spawn([pool = std::move(pool), &done]() mutable {
        pool.reset();  // the last reference: the pool is destroyed on its own worker
        done.set_value();
    });
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
