// A private D-Bus bus for tests: its own dbus-daemon on a socket in a temporary folder, allowing
// everything on the bus and activating no services, so no desktop service starts by accident.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <string>

namespace velmor::fakes {

class PrivateBus {
  public:
    // Starts the daemon and waits until it has told its address.
    static std::expected<std::unique_ptr<PrivateBus>, std::string> start();
    // Stops the daemon and removes its folder.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address clients connect to (what DBUS_SESSION_BUS_ADDRESS takes).
    const std::string& address() const { return address_; }

  private:
    PrivateBus(std::string folder, pid_t daemon) : folder_(std::move(folder)), daemon_(daemon) {}

    std::string folder_;
    pid_t daemon_;
    std::string address_;
};

}  // namespace velmor::fakes
