// The fake notification server's D-Bus side: a private connection, the exported object and the
// four methods, served by a main loop on the server's own thread.
#include "fake_notification_server.hpp"

namespace velmor::fakes {
namespace {

constexpr const char* bus_name = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";

// The XML holds a single interface, and serve registers it as node->interfaces[0].
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// The reason code of NotificationClosed for a notification closed by CloseNotification.
constexpr guint32 closed_by_call = 3;

std::string take_error(GError* error) {
    std::string text = error->message;
    g_error_free(error);
    return text;
}

// Owns `bus_name` on `connection` at once or fails; no queueing behind another owner.
std::expected<void, std::string> own_name(GDBusConnection* connection) {
    // A RequestName reply of 1 means this connection became the primary owner. With the
    // do-not-queue flag, any other reply means another connection holds the name.
    constexpr guint32 do_not_queue = 4;
    constexpr guint32 primary_owner = 1;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", bus_name, do_not_queue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) return std::unexpected(take_error(error));
    guint32 outcome = 0;
    g_variant_get(reply, "(u)", &outcome);
    g_variant_unref(reply);
    if (outcome != primary_owner) return std::unexpected(std::string("name already owned"));
    return {};
}

}  // namespace

FakeNotificationServer::FakeNotificationServer(FakeServerOptions options)
    : options_(std::move(options)) {}

std::expected<std::unique_ptr<FakeNotificationServer>, std::string> FakeNotificationServer::start(
    const std::string& bus_address, FakeServerOptions options) {
    // The constructor is private, so start is the only way to build a server.
    std::unique_ptr<FakeNotificationServer> server(new FakeNotificationServer(std::move(options)));
    // The thread gets a raw pointer. It stays valid because peer_ is declared last and is
    // destroyed before the members that serve uses.
    server->peer_ = std::make_unique<PeerThread>(
        [self = server.get(), bus_address](PeerThread& peer) { self->serve(peer, bus_address); });
    // serve reports an empty text on success and the error text otherwise. On failure the
    // unique_ptr destroys the server here.
    if (auto failure = server->peer_->wait_for_start(); !failure.empty()) {
        return std::unexpected("fake notification server: " + failure);
    }
    return server;
}

void FakeNotificationServer::serve(PeerThread& peer, const std::string& bus_address) {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, &error);
    // The message-bus flag registers the connection on the bus, which it must do before it can own
    // a name.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    std::string failure;
    guint registration = 0;
    if (connection == nullptr) {
        failure = take_error(error);
    } else {
        // The table is static so it outlives this call. this is passed as user data, and
        // on_method_call casts it back.
        static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
        registration = g_dbus_connection_register_object(
            connection, object_path, node->interfaces[0], &vtable, this, nullptr, &error);
        if (registration == 0) {
            failure = take_error(error);
        } else if (auto owned = own_name(connection); !owned) {
            failure = owned.error();
        }
    }
    // Start is reported before the loop runs, so start can return while method calls wait in the
    // queue for run_loop.
    peer.report_start(failure);

    peer.run_loop();

    // Teardown happens on the server thread after run_loop returns, in reverse order of setup.
    if (registration != 0) g_dbus_connection_unregister_object(connection, registration);
    if (connection != nullptr) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_dbus_node_info_unref(node);
}

// Runs on the server thread from the main loop; self is the server that was passed at
// registration.
void FakeNotificationServer::on_method_call(GDBusConnection* connection, const gchar*, const gchar*,
                                            const gchar*, const gchar* method_name,
                                            GVariant* parameters, GDBusMethodInvocation* invocation,
                                            gpointer self) {
    auto* server = static_cast<FakeNotificationServer*>(self);
    const std::string method = method_name;
    if (method == "GetCapabilities") {
        GVariantBuilder caps;
        g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&caps, "s", "body");
        if (server->options_.body_markup) g_variant_builder_add(&caps, "s", "body-markup");
        // "body" is always listed, and "body-markup" only when options_.body_markup is set.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (method == "GetServerInformation") {
        g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(ssss)", "velmor-test-notifications", "velmor", "1.0", "1.2"));
    } else if (method == "Notify") {
        g_dbus_method_invocation_return_value(invocation, server->notify(parameters));
    } else if (method == "CloseNotification") {
        server->close_notification(connection, parameters);
        // A null value sends an empty reply, since CloseNotification has no out arguments.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    }
}

GVariant* FakeNotificationServer::notify(GVariant* parameters) {
    ReceivedNotification received;
    const gchar* app_name = nullptr;
    const gchar* app_icon = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    // "&s" borrows strings from parameters, so they are copied into std::string before parameters
    // is released. actions and hints are new iterators and must be freed.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &received.replaces_id, &app_icon,
                  &summary, &body, &actions, &hints, &received.expire_timeout);
    received.app_name = app_name;
    received.app_icon = app_icon;
    received.summary = summary;
    received.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) received.actions.emplace_back(action);
    g_variant_iter_free(actions);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        // TRUE adds type annotations where the text alone is ambiguous, so an int64 hint is stored
        // as "int64 42".
        gchar* text = g_variant_print(value, TRUE);
        received.hints[key] = text;
        g_free(text);
        g_variant_unref(value);
    }
    g_variant_iter_free(hints);

    {
        std::lock_guard guard(mutex_);
        // A non-zero replaces_id is answered as the id and leaves the counter alone; otherwise ids
        // count up from 1. Calls with replaces_id 0, 0, 7, 0 get 1, 2, 7, 3, and each call adds
        // its own entry even when it replaces an earlier one.
        received.id = received.replaces_id != 0 ? received.replaces_id : next_id_++;
        received_.push_back(received);
    }
    // The lock is released before waiters are woken and before on_notify runs, so the callback can
    // call notifications() without deadlocking.
    changed_.notify_all();
    if (options_.on_notify) options_.on_notify(received);
    return g_variant_new("(u)", received.id);
}

void FakeNotificationServer::close_notification(GDBusConnection* connection, GVariant* parameters) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    {
        std::lock_guard guard(mutex_);
        // Any id is recorded and signalled, whether or not it was ever handed out.
        closed_.push_back(id);
    }
    // A null destination broadcasts the signal instead of sending it to a single peer.
    g_dbus_connection_emit_signal(connection, nullptr, object_path, bus_name, "NotificationClosed",
                                  g_variant_new("(uu)", id, closed_by_call), nullptr);
}

std::vector<ReceivedNotification> FakeNotificationServer::notifications() const {
    std::lock_guard guard(mutex_);
    // Returns a copy, so the caller can read it while the server keeps appending.
    return received_;
}

std::vector<std::uint32_t> FakeNotificationServer::closed_ids() const {
    std::lock_guard guard(mutex_);
    return closed_;
}

bool FakeNotificationServer::wait_for_notifications(std::size_t count,
                                                    std::chrono::milliseconds timeout) const {
    std::unique_lock guard(mutex_);
    // The predicate is checked first and after each wake-up. A count already reached, or a count
    // of zero, returns true at once, and spurious wake-ups do not end the wait early.
    return changed_.wait_for(guard, timeout, [&] { return received_.size() >= count; });
}

}  // namespace velmor::fakes
