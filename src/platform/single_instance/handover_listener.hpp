// The running instance's side of the hand-over: a Unix socket served by a thread of its own,
// which reads each hand-over, checks it and posts only the finished one to the main context of
// the thread that started it. Every peer is treated as hostile: connections from other users
// are dropped, each message has a deadline, only a few connections are read at once, and the
// bytes held for all of them are capped.
#pragma once

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/single_instance/handover_message.hpp"
#include "platform/single_instance/unique_fd.hpp"

namespace velmor::single_instance {

struct ListenerLimits {
    // From accept to the last byte of a hand-over; a slower peer is dropped.
    std::chrono::milliseconds deadline{2000};
    // Connections read at once; further peers wait in the socket's backlog.
    std::size_t max_connections = 16;
    // Bytes held for all connections together; reading pauses while they are reached.
    std::size_t max_pending_bytes = std::size_t{4} * 1024 * 1024;
    // How long accepting pauses when the process has no descriptor left.
    std::chrono::milliseconds accept_pause{250};
};

class HandoverListener {
  public:
    using Receive = std::function<void(Handover handover)>;

    // Any thread; `on_receive` runs on that thread's default main context, once per valid
    // hand-over. Creates the socket at `socket_path`, which must not exist, with mode 0600, and
    // serves it on a thread of its own.
    static std::expected<std::unique_ptr<HandoverListener>, std::string> start(
        const std::string& socket_path, Receive on_receive, ListenerLimits limits = {});

    // The thread that started it. Stops the serving thread and waits for it, drops hand-overs
    // still being read or not yet delivered, and removes the socket file.
    ~HandoverListener();
    HandoverListener(const HandoverListener&) = delete;
    HandoverListener& operator=(const HandoverListener&) = delete;

  private:
    struct Delivery;
    class ServingLoop;
    HandoverListener(std::string socket_path, Receive on_receive, ListenerLimits limits);
    void deliver(Handover handover);

    std::string socket_path_;
    ListenerLimits limits_;
    std::shared_ptr<Delivery> delivery_;
    UniqueFd socket_;
    UniqueFd stop_;  // an eventfd that wakes the serving thread to end
    std::atomic<bool> stopping_{false};
    bool bound_ = false;
    std::thread thread_;
};

}  // namespace velmor::single_instance
