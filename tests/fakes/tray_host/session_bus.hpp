// The process's own session bus pointed at a private test daemon.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <memory>
#include <string>

#include "bus/private_bus.hpp"

namespace velmor::fakes {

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
