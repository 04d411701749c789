// Serving the instance socket on its own thread: accept while there is room, check the peer,
// read every connection as its bytes arrive under one deadline per hand-over, and post the
// finished hand-overs to the starting thread's main context.
#include "platform/single_instance/handover_listener.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <vector>

#include "platform/single_instance/handover_reader.hpp"
#include "platform/single_instance/instance_paths.hpp"

namespace velmor::single_instance {

using Clock = std::chrono::steady_clock;

// What the serving thread needs to reach the receiver. `alive` is read and cleared only on the
// receiver's thread, so a hand-over posted just before the listener went is dropped there.
struct HandoverListener::Delivery {
    GMainContext* context = nullptr;  // owned reference
    Receive on_receive;
    bool alive = true;
    ~Delivery() {
        if (context != nullptr) g_main_context_unref(context);
    }
};

namespace {

constexpr std::size_t read_chunk = std::size_t{64} * 1024;

std::string failure(const std::string& what, int error_number) {
    return "single instance: " + what + ": " + g_strerror(error_number);
}

bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// The process (or the system) has no descriptor or memory left for another connection.
bool out_of_resources(int error_number) {
    return error_number == EMFILE || error_number == ENFILE || error_number == ENOBUFS ||
           error_number == ENOMEM;
}

struct Peer {
    UniqueFd fd;
    Clock::time_point deadline;
    HandoverReader reader;
};

// The hand-over of a peer read to its end, or null while reading or when it failed.
const Handover* finished_handover(const HandoverReader& reader) {
    if (reader.state() != HandoverReader::State::done) return nullptr;
    const std::optional<Handover>& handover = reader.handover();
    return handover ? &*handover : nullptr;
}

}  // namespace

// The serving thread's loop. Each turn builds the poll set, waits, reads what arrived, retires
// the peers that are done and accepts new ones. Everything here works on its own descriptors and
// buffers; only deliver touches the receiver's main context, by attaching a source to it.
class HandoverListener::ServingLoop {
  public:
    explicit ServingLoop(HandoverListener& listener)
        : listener_(listener), limits_(listener.limits_) {}

    void run() {
        while (true) {
            const Turn turn = poll_set();
            const int ready = poll(wanted_.data(), wanted_.size(), poll_timeout_ms(turn));
            if (listener_.stopping_.load()) return;
            if (ready < 0) {
                // Out of memory for the poll itself: wait a moment rather than spin or stop
                // serving.
                if (errno != EINTR) std::this_thread::sleep_for(limits_.accept_pause);
                continue;
            }
            if (wanted_[stop_slot].revents != 0) return;
            const auto now = Clock::now();
            read(turn.budget, now);
            retire();
            if (turn.accepting && (wanted_[socket_slot].revents & POLLIN) != 0) accept(now);
        }
    }

  private:
    // The poll set holds the stop event, the socket, then one slot per peer in the list's order.
    static constexpr std::size_t stop_slot = 0;
    static constexpr std::size_t socket_slot = 1;
    static constexpr std::size_t first_peer_slot = 2;

    // What one turn decided before it waited.
    struct Turn {
        Clock::time_point now;
        bool paused = false;
        bool accepting = false;
        // Bytes that may still be read this turn, for all peers together.
        std::size_t budget = 0;
    };

    Turn poll_set() {
        Turn turn;
        turn.now = Clock::now();
        turn.paused = turn.now < accept_paused_until_;
        turn.accepting = peers_.size() < limits_.max_connections && !turn.paused;
        turn.budget = byte_budget();
        wanted_.clear();
        wanted_.push_back({listener_.stop_.get(), POLLIN, 0});
        // A negative descriptor is skipped by poll: one not to be read must not wake it either,
        // as a hung-up peer would at once and for ever.
        wanted_.push_back({turn.accepting ? listener_.socket_.get() : -1, POLLIN, 0});
        for (const Peer& peer : peers_) {
            // With the budget spent a peer is not read, but its deadline still runs, so the
            // budget comes back within one deadline at most.
            wanted_.push_back({turn.budget > 0 ? peer.fd.get() : -1, POLLIN, 0});
        }
        return turn;
    }

    std::size_t byte_budget() const {
        std::size_t pending = 0;
        for (const Peer& peer : peers_) pending += peer.reader.buffered();
        return pending < limits_.max_pending_bytes ? limits_.max_pending_bytes - pending : 0;
    }

    // Up to the earliest of the end of a pause in accepting (when paused) and the peers'
    // deadlines; -1 (none) when there is neither.
    int poll_timeout_ms(const Turn& turn) const {
        std::optional<Clock::time_point> until;
        if (turn.paused) until = accept_paused_until_;
        for (const Peer& peer : peers_)
            until = until ? std::min(*until, peer.deadline) : peer.deadline;
        if (!until) return -1;
        if (*until <= turn.now) return 0;
        // Rounded up, so a wake-up never comes a little before the deadline and spins.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - turn.now);
        return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
    }

    // Reads the peers that poll found ready while the budget lasts, and ends every peer whose
    // deadline has passed.
    void read(std::size_t budget, Clock::time_point now) {
        std::size_t left = budget;
        std::size_t slot = first_peer_slot;
        for (Peer& peer : peers_) {
            if (wanted_[slot++].revents != 0 && left > 0) left -= read_from(peer, left);
            if (peer.reader.state() == HandoverReader::State::reading && now >= peer.deadline) {
                peer.reader.end();
            }
        }
    }

    // One receive of at most `left` bytes; the bytes it fed to the peer's reader.
    std::size_t read_from(Peer& peer, std::size_t left) {
        const std::size_t size = std::min({peer.reader.wanted(), left, chunk_.size()});
        const ssize_t got = recv(peer.fd.get(), chunk_.data(), size, MSG_DONTWAIT);
        if (got > 0) {
            peer.reader.feed(std::span(chunk_.data(), static_cast<std::size_t>(got)));
            return static_cast<std::size_t>(got);
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) peer.reader.end();
        return 0;
    }

    // Closes every connection that is no longer being read, delivering its hand-over when it
    // finished.
    void retire() {
        for (auto it = peers_.begin(); it != peers_.end();) {
            if (it->reader.state() == HandoverReader::State::reading) {
                ++it;
                continue;
            }
            if (const Handover* handover = finished_handover(it->reader)) {
                listener_.deliver(*handover);
            }
            it = peers_.erase(it);  // closes the connection
        }
    }

    void accept(Clock::time_point now) {
        while (peers_.size() < limits_.max_connections) {
            UniqueFd fd(
                accept4(listener_.socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd) {
                // Out of descriptors the pending connection stays in the backlog and the socket
                // stays readable: waiting instead of retrying keeps a core free.
                if (out_of_resources(errno)) accept_paused_until_ = now + limits_.accept_pause;
                return;
            }
            // Dropping the connection closes it: nothing is read from another user.
            if (!peer_is_this_user(fd.get())) continue;
            peers_.push_back(Peer{std::move(fd), now + limits_.deadline, {}});
        }
    }

    HandoverListener& listener_;
    const ListenerLimits limits_;
    std::list<Peer> peers_;
    // Accepting resumes at this time; one in the past means it is not paused.
    Clock::time_point accept_paused_until_{};
    std::array<std::uint8_t, read_chunk> chunk_{};
    std::vector<pollfd> wanted_;
};

HandoverListener::HandoverListener(std::string socket_path, Receive on_receive,
                                   ListenerLimits limits)
    : socket_path_(std::move(socket_path)),
      limits_(limits),
      delivery_(std::make_shared<Delivery>()) {
    delivery_->context = g_main_context_ref_thread_default();
    delivery_->on_receive = std::move(on_receive);
}

std::expected<std::unique_ptr<HandoverListener>, std::string> HandoverListener::start(
    const std::string& socket_path, Receive on_receive, ListenerLimits limits) {
    if (socket_path.size() > max_socket_path) {
        return std::unexpected("single instance: the socket path " + socket_path + " is too long");
    }
    std::unique_ptr<HandoverListener> listener(
        new HandoverListener(socket_path, std::move(on_receive), limits));

    listener->socket_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener->socket_) return std::unexpected(failure("cannot make a socket", errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (bind(listener->socket_.get(), reinterpret_cast<const sockaddr*>(&address),
             sizeof(address)) != 0) {
        return std::unexpected(failure("cannot bind " + socket_path, errno));
    }
    listener->bound_ = true;
    // The folder is private already; the socket's own mode keeps it so if the folder is opened.
    if (chmod(socket_path.c_str(), 0600) != 0) {
        return std::unexpected(failure("cannot restrict " + socket_path, errno));
    }
    if (listen(listener->socket_.get(), SOMAXCONN) != 0) {
        return std::unexpected(failure("cannot listen on " + socket_path, errno));
    }
    listener->stop_.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!listener->stop_) return std::unexpected(failure("cannot make an event", errno));
    try {
        listener->thread_ = std::thread([raw = listener.get()] { ServingLoop(*raw).run(); });
    } catch (const std::system_error& error) {
        return std::unexpected("single instance: cannot start the listener: " +
                               std::string(error.what()));
    }
    return listener;
}

HandoverListener::~HandoverListener() {
    delivery_->alive = false;
    stopping_ = true;
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd write of 1 cannot fail short of an overflow that never comes.
        (void)!write(stop_.get(), &one, sizeof(one));
        thread_.join();
    }
    if (bound_) unlink(socket_path_.c_str());
}

void HandoverListener::deliver(Handover handover) {
    struct Posted {
        std::shared_ptr<Delivery> delivery;
        Handover handover;
    };
    auto* posted = new Posted{delivery_, std::move(handover)};
    GSource* source = g_idle_source_new();
    // Attached, never invoked: g_main_context_invoke could run the receiver on this thread.
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto* item = static_cast<Posted*>(data);
            if (!item->delivery->alive) return G_SOURCE_REMOVE;
            // An exception must not unwind through GLib's C frames; a failing receiver is
            // dropped.
            try {
                item->delivery->on_receive(std::move(item->handover));
            } catch (...) {
            }
            return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<Posted*>(data); });
    g_source_attach(source, delivery_->context);
    g_source_unref(source);
}

}  // namespace velmor::single_instance
