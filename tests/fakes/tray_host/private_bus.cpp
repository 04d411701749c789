// Starting and stopping the private D-Bus daemon.
#include "tray_host/private_bus.hpp"

#include <glib/gstdio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace velmor::fakes {
namespace {

// The daemon listens on a socket it creates inside `folder`, authenticates by EXTERNAL only, and
// lets any connection own any name and send to any destination.
std::string config_for(const std::string& folder) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
           folder + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Reads the first line the daemon prints, waiting at most `timeout`.
std::expected<std::string, std::string> read_line(int fd, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so the whole read stays within `timeout` however many bytes it
    // takes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::unexpected(std::string("dbus-daemon gave no address"));
        pollfd wanted{fd, POLLIN, 0};
        // A poll timeout or failure goes round again, and the deadline check above then ends the
        // wait.
        if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        // One byte at a time, so nothing after the first newline is taken from the pipe.
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes is end of file: the daemon closed its output or exited before printing a full
        // line.
        if (got <= 0) return std::unexpected(std::string("dbus-daemon ended early"));
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

std::expected<std::unique_ptr<PrivateBus>, std::string> PrivateBus::start() {
    std::unique_ptr<PrivateBus> bus(new PrivateBus());
    gchar* folder = g_dir_make_tmp("velmor-bus-XXXXXX", nullptr);
    if (folder == nullptr) return std::unexpected(std::string("cannot make a bus folder"));
    bus->folder_ = folder;
    g_free(folder);

    const std::string config_path = bus->folder_ + "/bus.conf";
    std::ofstream(config_path) << config_for(bus->folder_);
    const std::string config_arg = "--config-file=" + config_path;
    // --print-address=1 writes the address to standard output, which is the pipe `out`; --nofork
    // keeps `pid` the daemon's own so the destructor's kill and waitpid reach it, and
    // DO_NOT_REAP_CHILD leaves the reaping to that waitpid.
    gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>(config_arg.c_str()),
                     const_cast<gchar*>("--print-address=1"), const_cast<gchar*>("--nofork"),
                     nullptr};
    GPid pid = 0;
    gint out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &pid, nullptr, &out, nullptr, &error)) {
        std::string text = std::string("cannot start dbus-daemon: ") + error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    // Stored before the address is read, so when the read fails the returned error destroys `bus`,
    // whose destructor stops the daemon and removes the folder.
    bus->pid_ = pid;
    auto address = read_line(out, std::chrono::seconds(20));
    close(out);
    if (!address) return std::unexpected(address.error());
    bus->address_ = *address;
    return bus;
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!folder_.empty()) {
        GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr);
        if (dir != nullptr) {
            // g_rmdir removes only an empty folder, so its entries (the socket and bus.conf) go
            // first.
            while (const gchar* name = g_dir_read_name(dir)) {
                g_remove((folder_ + "/" + name).c_str());
            }
            g_dir_close(dir);
        }
        g_rmdir(folder_.c_str());
    }
}

std::expected<std::unique_ptr<PrivateSessionBus>, std::string> PrivateSessionBus::start() {
    std::unique_ptr<PrivateSessionBus> session(new PrivateSessionBus());
    auto bus = PrivateBus::start();
    if (!bus) return std::unexpected(bus.error());
    session->bus_ = std::move(*bus);
    // Set before g_bus_get_sync so that GIO resolves the session bus to this daemon; any existing
    // value is overwritten.
    setenv("DBUS_SESSION_BUS_ADDRESS", session->bus_->address().c_str(), 1);
    unsetenv("DISPLAY");
    GError* error = nullptr;
    session->session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (session->session_ == nullptr) {
        std::string text = std::string("cannot reach the private session bus: ") + error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    g_dbus_connection_set_exit_on_close(session->session_, FALSE);
    return session;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (session_ != nullptr) {
        // g_bus_get_sync hands out the process's shared connection, which others may still
        // reference, so it is closed explicitly; bus_ is destroyed after this body, so the daemon
        // stops only once the connection is closed.
        g_dbus_connection_close_sync(session_, nullptr, nullptr);
        g_object_unref(session_);
    }
}

}  // namespace velmor::fakes
