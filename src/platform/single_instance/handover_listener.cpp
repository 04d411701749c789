// Serving the instance socket: accept, check the peer, read the header and then the text with
// a bounded size and a time-out, and hand valid messages on.
#include "platform/single_instance/handover_listener.hpp"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "common/glib_ptr.hpp"

namespace velmor::single_instance {
namespace {

// A peer that connects and then stalls is dropped after this many seconds.
constexpr guint read_timeout_seconds = 5;

std::string error_text(const std::string& what, GError* error) {
    return "single instance: " + what + ": " + (error != nullptr ? error->message : "unknown");
}

// One accepted connection while its message is read. It owns everything its callbacks touch,
// so a callback that arrives after the listener is gone finds only the cancelled flag.
struct Reading {
    ObjectPtr<GSocketConnection> connection;
    ObjectPtr<GCancellable> cancellable;
    std::shared_ptr<const HandoverListener::Receive> on_receive;
    std::array<std::uint8_t, handover_header_size> header{};
    std::vector<std::uint8_t> text;
};

GInputStream* input_of(Reading& reading) {
    return g_io_stream_get_input_stream(G_IO_STREAM(reading.connection.get()));
}

// Ends one read; true only when all `size` bytes arrived (a peer may stop early or stall).
bool finish_read(GObject* source, GAsyncResult* result, gsize size) {
    gsize got = 0;
    GError* raw_error = nullptr;
    const gboolean ok =
        g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, &raw_error);
    ErrorPtr error(raw_error);
    return ok && got == size;
}

void on_text_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
    if (!finish_read(source, result, reading->text.size())) return;
    if (g_cancellable_is_cancelled(reading->cancellable.get())) return;
    auto handover = decode_handover_text(reading->text);
    // Malformed messages are meant to be dropped: no sender of ours writes them.
    if (!handover) return;
    // An exception must not unwind through GLib's C frames; a failing receiver is dropped.
    try {
        (*reading->on_receive)(std::move(*handover));
    } catch (...) {
    }
}

void on_header_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
    if (!finish_read(source, result, reading->header.size())) return;
    auto length = handover_text_length(reading->header);
    if (!length) return;
    reading->text.resize(*length);
    Reading* kept = reading.release();
    g_input_stream_read_all_async(input_of(*kept), kept->text.data(), kept->text.size(),
                                  G_PRIORITY_DEFAULT, kept->cancellable.get(), &on_text_read, kept);
}

bool peer_is_this_user(GSocket* socket) {
    GError* raw_error = nullptr;
    ObjectPtr<GCredentials> credentials(g_socket_get_credentials(socket, &raw_error));
    ErrorPtr error(raw_error);
    if (!credentials) return false;
    const uid_t peer = g_credentials_get_unix_user(credentials.get(), &raw_error);
    error.reset(raw_error);
    return !error && peer == geteuid();
}

}  // namespace

HandoverListener::HandoverListener(std::string socket_path, Receive on_receive)
    : socket_path_(std::move(socket_path)),
      on_receive_(std::make_shared<const Receive>(std::move(on_receive))),
      service_(g_socket_service_new()),
      cancellable_(g_cancellable_new()) {}

std::expected<std::unique_ptr<HandoverListener>, std::string> HandoverListener::start(
    const std::string& socket_path, Receive on_receive) {
    std::unique_ptr<HandoverListener> listener(
        new HandoverListener(socket_path, std::move(on_receive)));

    GError* raw_error = nullptr;
    ObjectPtr<GSocket> socket(g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM,
                                           G_SOCKET_PROTOCOL_DEFAULT, &raw_error));
    ErrorPtr error(raw_error);
    if (!socket) return std::unexpected(error_text("cannot make a socket", error.get()));

    ObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
    if (!g_socket_bind(socket.get(), address.get(), FALSE, &raw_error)) {
        error.reset(raw_error);
        return std::unexpected(error_text("cannot bind " + socket_path, error.get()));
    }
    listener->bound_ = true;
    // The folder is private already; the socket's own mode keeps it so if the folder is opened.
    if (chmod(socket_path.c_str(), 0600) != 0) {
        return std::unexpected("single instance: cannot restrict " + socket_path + ": " +
                               g_strerror(errno));
    }
    if (!g_socket_listen(socket.get(), &raw_error)) {
        error.reset(raw_error);
        return std::unexpected(error_text("cannot listen on " + socket_path, error.get()));
    }
    g_signal_connect(listener->service_.get(), "incoming",
                     G_CALLBACK(&HandoverListener::on_incoming), listener.get());
    if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(listener->service_.get()), socket.get(),
                                      nullptr, &raw_error)) {
        error.reset(raw_error);
        return std::unexpected(error_text("cannot serve " + socket_path, error.get()));
    }
    return listener;
}

HandoverListener::~HandoverListener() {
    g_cancellable_cancel(cancellable_.get());
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    g_signal_handlers_disconnect_by_data(service_.get(), this);
    if (bound_) unlink(socket_path_.c_str());
}

gboolean HandoverListener::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                       gpointer self) {
    auto* listener = static_cast<HandoverListener*>(self);
    GSocket* socket = g_socket_connection_get_socket(connection);
    // Dropping the connection closes it: nothing is read from another user's process.
    if (!peer_is_this_user(socket)) return TRUE;
    g_socket_set_timeout(socket, read_timeout_seconds);

    auto* reading = new Reading{
        ObjectPtr<GSocketConnection>(G_SOCKET_CONNECTION(g_object_ref(connection))),
        ObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(listener->cancellable_.get()))),
        listener->on_receive_,
        {},
        {}};
    g_input_stream_read_all_async(input_of(*reading), reading->header.data(),
                                  reading->header.size(), G_PRIORITY_DEFAULT,
                                  reading->cancellable.get(), &on_header_read, reading);
    return TRUE;
}

}  // namespace velmor::single_instance
