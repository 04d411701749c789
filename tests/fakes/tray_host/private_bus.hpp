// A private D-Bus daemon for one test run: its own configuration without any service directory,
// so nothing is ever started by activation, listening in a temporary folder.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <expected>
#include <memory>
#include <string>

namespace velmor::fakes {

class PrivateBus {
  public:
    // Any thread. Starts dbus-daemon and waits for its address.
    static std::expected<std::unique_ptr<PrivateBus>, std::string> start();
    // Stops the daemon and removes its folder.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

  private:
    PrivateBus() = default;

    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
};

// The process's session bus pointed at a private daemon: sets DBUS_SESSION_BUS_ADDRESS (and
// clears DISPLAY so no other bus is ever launched), and keeps the session connection open and
// told not to end the process when the daemon goes. Create it before anything asks for the
// session bus, on the main thread.
class PrivateSessionBus {
  public:
    static std::expected<std::unique_ptr<PrivateSessionBus>, std::string> start();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return bus_->address(); }

  private:
    PrivateSessionBus() = default;

    std::unique_ptr<PrivateBus> bus_;
    GDBusConnection* session_ = nullptr;
};

}  // namespace velmor::fakes
