// Starting and stopping the private bus's dbus-daemon.
#include "bus/private_bus.hpp"

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace velmor::fakes {
namespace {

// Generous: the daemon starts in milliseconds, but test machines may be heavily loaded.
constexpr auto start_timeout = std::chrono::seconds(30);

// Reads the daemon's first line (its address) from `fd`, waiting at most `start_timeout`.
std::expected<std::string, std::string> read_address(int fd) {
    // One deadline covers every read, so a daemon that writes slowly still gets only
    // `start_timeout` in total.
    const auto give_up = std::chrono::steady_clock::now() + start_timeout;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::unexpected(std::string("dbus-daemon told no address"));
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        // A timeout (0) or a poll error (-1) retries; the deadline check above is what ends the
        // loop.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[256];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A read of 0 is end of file: the daemon closed its output or exited without writing a
        // full line.
        if (got <= 0) return std::unexpected(std::string("dbus-daemon ended before its address"));
        line.append(chunk, static_cast<std::size_t>(got));
        // The address may come in several chunks. It is collected until the first newline, and
        // bytes after that newline are dropped.
        if (const auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
    }
}

// Removes only the folder's direct entries, then the folder itself; errors are ignored.
void remove_folder(const std::string& folder) {
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) {
            unlink((folder + "/" + name).c_str());
        }
        g_dir_close(dir);
    }
    rmdir(folder.c_str());
}

}  // namespace

std::expected<std::unique_ptr<PrivateBus>, std::string> PrivateBus::start() {
    GError* error = nullptr;
    // The XXXXXX is replaced to make a new, unique folder in the temporary directory.
    gchar* made = g_dir_make_tmp("velmor-bus-XXXXXX", &error);
    if (made == nullptr) {
        std::string text = error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    const std::string folder = made;
    g_free(made);

    // The configuration is shared with the virtual session; the socket goes into our own folder.
    const std::string config_argument = std::string("--config-file=") + VELMOR_SESSION_BUS_CONFIG;
    // "unix:dir=" lets the daemon pick the socket's file name inside `folder`.
    const std::string address_argument = "--address=unix:dir=" + folder;
    // --nofork keeps the daemon itself as the spawned child, so `pid` is the process to signal.
    // --print-address=1 writes the address to its standard output, which is the `out` pipe.
    const gchar* argv[] = {"dbus-daemon", config_argument.c_str(), address_argument.c_str(),
                           "--nofork",    "--nopidfile",           "--print-address=1",
                           nullptr};
    GPid pid = 0;
    gint out = -1;
    // DO_NOT_REAP_CHILD leaves the child for the destructor's waitpid; SEARCH_PATH finds
    // dbus-daemon on PATH.
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &pid, nullptr, &out, nullptr, &error)) {
        std::string text = error->message;
        g_error_free(error);
        remove_folder(folder);
        return std::unexpected("dbus-daemon cannot be started: " + text);
    }
    // Made before the address is read, so that if reading fails, `bus` going out of scope stops
    // the daemon and removes the folder.
    std::unique_ptr<PrivateBus> bus(new PrivateBus(folder, pid));
    auto address = read_address(out);
    close(out);
    if (!address) return std::unexpected(address.error());
    bus->address_ = *address;
    return bus;
}

// SIGTERM, then waitpid to reap the child. The folder is removed only after the daemon has exited.
PrivateBus::~PrivateBus() {
    kill(daemon_, SIGTERM);
    int status = 0;
    waitpid(daemon_, &status, 0);
    remove_folder(folder_);
}

}  // namespace velmor::fakes
