// The single-instance decision: lock, then either serve the socket or hand over and end.
#include "platform/single_instance/single_instance_component.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/single_instance/handover_message.hpp"
#include "platform/single_instance/handover_sender.hpp"
#include "platform/single_instance/instance_paths.hpp"

namespace velmor::single_instance {
namespace {

// How long a second start keeps trying to reach the running instance.
constexpr std::chrono::milliseconds handover_patience{2000};

// The lock, or none when another process holds it. The kernel drops a lock with its process, so
// a held lock always means a live holder.
std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::string& path) {
    UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file) {
        return std::unexpected("single instance: cannot open " + path + ": " + g_strerror(errno));
    }
    while (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return std::optional<UniqueFd>();
        return std::unexpected("single instance: cannot lock " + path + ": " + g_strerror(errno));
    }
    return std::optional<UniqueFd>(std::move(file));
}

// The desktop's token for bringing a window forward, handed to this start by its launcher.
std::string activation_token() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

std::string current_directory() {
    char* found = getcwd(nullptr, 0);
    if (found == nullptr) return {};
    std::string directory(found);
    std::free(found);
    return directory;
}

}  // namespace

SingleInstanceComponent::SingleInstanceComponent(SecondInstanceCallback on_second_instance)
    : on_second_instance_(std::move(on_second_instance)) {}

SingleInstanceComponent::~SingleInstanceComponent() {
    shut_down();
}

std::expected<shell::ComponentOutcome, std::string> SingleInstanceComponent::initialise(
    const shell::AppHandle& app) {
    auto paths = instance_paths(app.identifier(), user_runtime_dir());
    if (!paths) return std::unexpected(paths.error());
    if (auto folder = ensure_private_folder(paths->folder); !folder) {
        return std::unexpected(folder.error());
    }
    auto lock = try_lock(paths->lock_file);
    if (!lock) return std::unexpected(lock.error());
    auto& held = *lock;

    if (!held) {
        const auto message = encode_handover(current_directory(), app.arguments());
        const auto token = encode_activation_token(activation_token());
        if (send_handover(paths->socket, message, handover_patience, token)) {
            return shell::ComponentOutcome::exit_now;
        }
        // The holder never answered: this process runs as an ordinary instance that serves
        // nothing, since the socket belongs to the lock holder.
        return shell::ComponentOutcome::go_on;
    }

    // Only the lock holder may remove a socket, and one left behind by a killed instance is
    // stale by now; a missing file is the usual case.
    unlink(paths->socket.c_str());
    auto listener = HandoverListener::start(
        paths->socket, [callback = on_second_instance_, app](Handover handover) {
            if (callback) {
                callback(app, std::move(handover.cwd), std::move(handover.args),
                         std::move(handover.activation_token));
            }
        });
    if (!listener) return std::unexpected(listener.error());
    listener_ = std::move(*listener);
    lock_ = std::move(*held);
    return shell::ComponentOutcome::go_on;
}

void SingleInstanceComponent::shut_down() {
    // The socket goes while the lock is still held, so no new instance sees it half-removed.
    // The lock file itself stays: removing it would let two processes lock different files.
    listener_.reset();
    lock_.reset();
}

}  // namespace velmor::single_instance
