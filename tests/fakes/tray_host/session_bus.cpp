// Pointing the process's session bus at a private test daemon.
#include "tray_host/session_bus.hpp"

#include <cstdlib>

namespace velmor::fakes {

std::expected<std::unique_ptr<PrivateSessionBus>, std::string> PrivateSessionBus::start() {
    // Built with new because the constructor is private; if any later step fails, the unique_ptr
    // destroys the half-built object, and its destructor skips the still-null connection.
    std::unique_ptr<PrivateSessionBus> session(new PrivateSessionBus());
    auto bus = PrivateBus::start();
    if (!bus) return std::unexpected(bus.error());
    session->bus_ = std::move(*bus);
    // The 1 overwrites any address the process already had, so g_bus_get_sync below connects to
    // the private daemon.
    setenv("DBUS_SESSION_BUS_ADDRESS", session->bus_->address().c_str(), 1);
    unsetenv("DISPLAY");
    GError* error = nullptr;
    session->session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (session->session_ == nullptr) {
        std::string text = std::string("cannot reach the private session bus: ") + error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    // Without this, the shared session connection ends the test process when the daemon closes it.
    g_dbus_connection_set_exit_on_close(session->session_, FALSE);
    return session;
}

PrivateSessionBus::~PrivateSessionBus() {
    // The connection is closed in this body, before bus_ is destroyed along with the members.
    if (session_ != nullptr) {
        g_dbus_connection_close_sync(session_, nullptr, nullptr);
        g_object_unref(session_);
    }
}

}  // namespace velmor::fakes
