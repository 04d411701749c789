// The thread a fake D-Bus peer serves on: a main context of its own, pushed as the thread's
// default, a loop that runs until the owner goes, and the word on how the peer's start went.
#pragma once

#include <glib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmor::fakes {

class PeerThread {
  public:
    // Starts the thread, which pushes the context as its default and calls `serve(*this)`:
    // `serve` sets the peer up, calls report_start, then run_loop, then takes the peer down.
    explicit PeerThread(std::function<void(PeerThread&)> serve);
    // Stops the loop (one that has not started yet too) and joins the thread.
    ~PeerThread();
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;

    // Any thread but the peer's. Waits for the start's report: "" when the peer serves, else why
    // it does not.
    std::string wait_for_start();

    // Peer thread only. How the start went ("" for success); only the first report counts.
    void report_start(const std::string& failure);
    // Peer thread only. Runs the loop until the destructor stops it; a failed start runs it too,
    // so that the stop finds it.
    void run_loop();
    // Peer thread only. Dispatches what is ready in the context until nothing is.
    void drain();

  private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::optional<std::string> start_failure_;
    // Last: it starts once everything above is there.
    std::thread thread_;
};

}  // namespace velmor::fakes
