// A headless keyring for tests: a private D-Bus bus with gnome-keyring-daemon's Secret Service on
// it, its login collection unlocked and the default, in a home folder of its own. Nothing it does
// reaches the user's own keyring or session.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <string>

#include "bus/private_bus.hpp"

namespace velmor::fakes {

class KeyringRig {
  public:
    // Starts the bus and, when `with_keyring`, the keyring on it; waits until the Secret Service
    // answers with an unlocked default collection. Without the keyring the bus has no Secret
    // Service at all. Call before anything in the process connects to the session bus.
    static std::expected<std::unique_ptr<KeyringRig>, std::string> start(bool with_keyring = true);
    // Stops the keyring and the bus and removes the home folder.
    ~KeyringRig();
    KeyringRig(const KeyringRig&) = delete;
    KeyringRig& operator=(const KeyringRig&) = delete;

    // Kills the keyring (SIGKILL, as a crash ends it) and waits until the process has ended; the
    // bus and the home folder stay. Nothing is served under the Secret Service's name afterwards.
    // Any thread, but not beside another call of this member or the destructor.
    void kill_keyring();

    // The bus address (what DBUS_SESSION_BUS_ADDRESS takes).
    const std::string& address() const { return bus_->address(); }
    // The keyring's home folder (its files lie under .local/share/keyrings).
    const std::string& home() const { return home_; }
    // The password that unlocks the keyring (what a prompter types to unlock it again).
    const std::string& password() const { return password_; }

  private:
    KeyringRig() = default;
    // Sends `signal` to the keyring, if it still runs, and waits for its end.
    void end_daemon(int signal);

    std::unique_ptr<PrivateBus> bus_;
    std::string home_;
    std::string password_;
    pid_t daemon_ = 0;
};

}  // namespace velmor::fakes
