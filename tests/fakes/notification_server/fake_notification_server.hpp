// A notification server of our own for tests: owns org.freedesktop.Notifications on a given bus,
// records every Notify and CloseNotification, and says whether it reads body markup.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peer_thread/peer_thread.hpp"

namespace velmor::fakes {

// One Notify call as the server received it.
struct ReceivedNotification {
    std::uint32_t id = 0;  // the id the server answered
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // Each hint's value in GVariant text form with its type where the text alone does not say it:
    // true, 'com.velmor.app', int64 42.
    std::map<std::string, std::string> hints;
    std::int32_t expire_timeout = -1;
};

struct FakeServerOptions {
    bool body_markup = true;  // whether GetCapabilities lists "body-markup"
    // Called on the server's thread after each Notify has been recorded.
    std::function<void(const ReceivedNotification&)> on_notify;
};

class FakeNotificationServer {
  public:
    // Connects to the bus at `bus_address`, owns the name and serves on a thread of its own.
    static std::expected<std::unique_ptr<FakeNotificationServer>, std::string> start(
        const std::string& bus_address, FakeServerOptions options);
    // Leaves the bus and stops the thread.
    ~FakeNotificationServer() = default;
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    // Any thread. What has been received so far, in order.
    std::vector<ReceivedNotification> notifications() const;
    std::vector<std::uint32_t> closed_ids() const;
    // Any thread. Waits until at least `count` notifications have come; false on time out.
    bool wait_for_notifications(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    explicit FakeNotificationServer(FakeServerOptions options);
    // Server thread only.
    void serve(PeerThread& peer, const std::string& bus_address);
    static void on_method_call(GDBusConnection* connection, const gchar* sender,
                               const gchar* object_path, const gchar* interface_name,
                               const gchar* method_name, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    GVariant* notify(GVariant* parameters);
    void close_notification(GDBusConnection* connection, GVariant* parameters);

    FakeServerOptions options_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint32_t next_id_ = 1;
    std::vector<ReceivedNotification> received_;
    std::vector<std::uint32_t> closed_;
    // Last, so that its thread has stopped before anything it uses goes.
    std::unique_ptr<PeerThread> peer_;
};

}  // namespace velmor::fakes
