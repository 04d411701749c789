// The worker pool runs every spawned task off the calling thread and survives a throwing task.
#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <future>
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
