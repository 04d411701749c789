// Sending the hand-over message over a Unix socket with plain blocking calls: the second start
// has no event loop yet and ends right after.
#include "platform/single_instance/handover_sender.hpp"

#include <glib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/single_instance/instance_paths.hpp"
#include "platform/single_instance/unique_fd.hpp"

namespace velmor::single_instance {
namespace {

constexpr std::chrono::milliseconds retry_pause{25};
constexpr timeval send_timeout{2, 0};

std::string failure(const std::string& what, int error_number) {
    return "hand-over: " + what + ": " + g_strerror(error_number);
}

// A listener is not there yet (or no more): the path is missing or nobody accepts on it.
bool worth_retrying(int error_number) {
    return error_number == ENOENT || error_number == ECONNREFUSED || error_number == EAGAIN;
}

// Sends all of `bytes`; the error number of the failing send, or 0.
int send_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace

std::expected<void, std::string> send_handover(const std::string& socket_path,
                                               std::span<const std::uint8_t> message,
                                               std::chrono::milliseconds patience,
                                               std::span<const std::uint8_t> follow_up) {
    if (socket_path.size() > max_socket_path) {
        return std::unexpected("hand-over: the socket path " + socket_path + " is too long");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

    const auto deadline = std::chrono::steady_clock::now() + patience;
    UniqueFd connection;
    while (true) {
        connection.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!connection) return std::unexpected(failure("cannot make a socket", errno));
        // The send time-out also bounds a connect that waits for room in a full backlog.
        setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof(send_timeout));
        if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address),
                    sizeof(address)) == 0) {
            break;
        }
        const int error_number = errno;
        if (!worth_retrying(error_number) || std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(failure("cannot reach " + socket_path, error_number));
        }
        std::this_thread::sleep_for(retry_pause);
    }

    // Our working directory and arguments go only to a process of this user.
    ucred peer{};
    socklen_t peer_size = sizeof(peer);
    if (getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
        return std::unexpected(failure("cannot identify the listener", errno));
    }
    if (peer.uid != geteuid()) {
        return std::unexpected(std::string("hand-over: the listener runs as another user"));
    }

    if (const int error_number = send_all(connection.get(), message); error_number != 0) {
        return std::unexpected(failure("cannot send the message", error_number));
    }
    // Meant: the message has arrived; what follows is extra the listener may not read.
    (void)send_all(connection.get(), follow_up);
    return {};
}

}  // namespace velmor::single_instance
