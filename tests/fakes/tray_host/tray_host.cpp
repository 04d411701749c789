// The test notification area: the watcher interface it serves and the panel-side calls it makes.
#include "tray_host/tray_host.hpp"

#include "tray_host/main_loop_wait.hpp"

namespace velmor::fakes {
namespace {

// watcher_name is both the bus name requested in start_watcher and the interface name that is
// served and emitted on.
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";

// Parsed once per host in connect; on_method_call acts only on RegisterStatusNotifierItem, and
// every other method declared here gets an empty reply.
constexpr const char* watcher_introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)xml";

// Takes ownership of error: the message is copied into the result before the GError is freed, and
// a null error gives "unknown error".
std::string text_of(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
}

// Calls the bus daemon itself synchronously with GDBus's default time-out. Unlike call(), it does
// not run the main context while it waits, because the daemon is a separate process. A floating
// parameters variant is consumed by the call.
std::expected<common::VariantPtr, std::string> call_daemon(GDBusConnection* connection,
                                                           const char* method,
                                                           GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) return std::unexpected(text_of(error));
    return common::VariantPtr(reply);
}

// "&s" borrows a pointer into dictionary; returning converts it to std::string, so the result
// stays valid after dictionary is freed. A missing key gives fallback.
std::string string_in(GVariant* dictionary, const char* key, const char* fallback) {
    const gchar* value = nullptr;
    if (g_variant_lookup(dictionary, key, "&s", &value)) return value;
    return fallback;
}

bool bool_in(GVariant* dictionary, const char* key, bool fallback) {
    gboolean value = FALSE;
    if (g_variant_lookup(dictionary, key, "b", &value)) return value != FALSE;
    return fallback;
}

}  // namespace

std::expected<std::unique_ptr<TrayHost>, std::string> TrayHost::connect(
    const std::string& address) {
    // Built with new because the constructor is private; on either failure below, the unique_ptr
    // frees whatever was already set.
    std::unique_ptr<TrayHost> host(new TrayHost());
    GError* error = nullptr;
    // AUTHENTICATION_CLIENT plus MESSAGE_BUS_CONNECTION authenticates and registers with the
    // daemon, so this host gets its own unique name apart from the process's shared session
    // connection. An item in the same process therefore reaches it as a different peer.
    host->connection_.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!host->connection_) return std::unexpected("tray host: cannot connect: " + text_of(error));
    // Keeps the test process alive if the daemon closes this connection.
    g_dbus_connection_set_exit_on_close(host->connection_.get(), FALSE);
    // error is null again here, because text_of is reached only on failure, so the same variable
    // can be reused.
    host->node_info_.reset(g_dbus_node_info_new_for_xml(watcher_introspection, &error));
    if (!host->node_info_) return std::unexpected("tray host: " + text_of(error));
    return host;
}

TrayHost::~TrayHost() {
    // Runs while the connection is still open, so ReleaseName can still reach the daemon and the
    // object is unregistered before the connection goes.
    stop_watcher();
    if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

std::expected<void, std::string> TrayHost::start_watcher() {
    // Static so that it outlives the registration. The user data is this, with no destroy notify,
    // so the TrayHost must stay alive until the object is unregistered; the destructor ensures
    // that through stop_watcher.
    static const GDBusInterfaceVTable vtable{
        &TrayHost::on_method_call, &TrayHost::on_get_property, nullptr, {}};
    GError* error = nullptr;
    // The object is exported before the name is requested, so a client that sees the name appear
    // already finds the interface at watcher_path.
    registration_id_ = g_dbus_connection_register_object(
        connection_.get(), watcher_path,
        g_dbus_node_info_lookup_interface(node_info_.get(), watcher_name), &vtable, this, nullptr,
        &error);
    if (registration_id_ == 0) return std::unexpected("tray host: " + text_of(error));
    // Under the D-Bus spec, flag 4 asks not to be queued behind another owner, and reply 1 means
    // this connection became primary owner. Any other reply, such as 3 when another watcher holds
    // the name, is reported as taken. On these failures registration_id_ stays set, and
    // stop_watcher later unregisters it.
    constexpr guint32 do_not_queue = 4;
    auto reply = call_daemon(connection_.get(), "RequestName",
                             g_variant_new("(su)", watcher_name, do_not_queue));
    if (!reply) return std::unexpected("tray host: cannot own the watcher name: " + reply.error());
    guint32 answer = 0;
    g_variant_get(reply->get(), "(u)", &answer);
    if (answer != 1) return std::unexpected(std::string("tray host: the watcher name is taken"));
    owns_name_ = true;
    return {};
}

// Each step is guarded by its own flag and clears it, so a second call does nothing. The name is
// released before the object is unregistered, and ReleaseName's result is ignored.
void TrayHost::stop_watcher() {
    if (owns_name_) {
        (void)call_daemon(connection_.get(), "ReleaseName", g_variant_new("(s)", watcher_name));
        owns_name_ = false;
    }
    if (registration_id_ != 0) {
        g_dbus_connection_unregister_object(connection_.get(), registration_id_);
        registration_id_ = 0;
    }
}

void TrayHost::set_host_registered(bool registered) {
    // Only a change is stored or announced. Before start_watcher, owns_name_ is false, so the
    // value is kept for IsStatusNotifierHostRegistered but no signal is emitted; main uses this to
    // start a watcher that reports no host.
    if (registered == host_registered_) return;
    host_registered_ = registered;
    if (!owns_name_) return;
    g_dbus_connection_emit_signal(
        connection_.get(), nullptr, watcher_path, watcher_name,
        registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr,
        nullptr);
    // Flushes so the signal is written to the bus before the caller goes on, for example before
    // the program prints its answer.
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

bool TrayHost::wait_for_registrations(std::size_t count, std::chrono::milliseconds timeout) {
    // count is the total since connect, not the number of new arrivals: with one registration
    // recorded, count 2 waits for one more. Registrations arrive only through on_method_call,
    // which runs when the main context is pumped.
    return pump_until([&] { return registrations_.size() >= count; }, timeout);
}

std::expected<common::VariantPtr, std::string> TrayHost::call(
    const std::string& bus_name, const std::string& path, const std::string& interface,
    const std::string& method, GVariant* parameters, const GVariantType* reply_type) {
    // Lives on this stack frame; the callback writes the reply or the error into it and sets done.
    struct Pending {
        bool done = false;
        GVariant* reply = nullptr;
        GError* error = nullptr;
    } pending;
    // An asynchronous call plus pumping the main context, rather than a blocking call, lets an
    // item served by this same thread answer. With patience at 20000 ms the call gives up after 20
    // s, while pump_until waits up to 25 s, so the callback has run before pending leaves scope.
    g_dbus_connection_call(
        connection_.get(), bus_name.c_str(), path.c_str(), interface.c_str(), method.c_str(),
        parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(patience.count()),
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* waiting = static_cast<Pending*>(data);
            waiting->reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &waiting->error);
            waiting->done = true;
        },
        &pending);
    // The call's own time-out ends it, so `pending` outlives its callback.
    pump_until([&] { return pending.done; }, patience + std::chrono::seconds(5));
    // Reached only if pump_until returned before done was set.
    if (!pending.done) return std::unexpected(std::string("tray host: no answer to ") + method);
    if (pending.reply == nullptr) {
        // A null reply means failure; text_of frees the GError.
        return std::unexpected("tray host: " + method + " failed: " + text_of(pending.error));
    }
    return common::VariantPtr(pending.reply);
}

std::expected<common::VariantPtr, std::string> TrayHost::property(const RegisteredItem& item,
                                                                  const std::string& name) {
    // reply_type "(v)" makes GDBus treat a reply of any other shape as an error.
    auto reply = call(item.bus_name, item.path, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", item_interface, name.c_str()), G_VARIANT_TYPE("(v)"));
    if (!reply) return std::unexpected(reply.error());
    GVariant* value = nullptr;
    // "(v)" returns a new reference to the inner value, which the returned VariantPtr owns; the
    // outer reply is freed when reply goes out of scope.
    g_variant_get(reply->get(), "(v)", &value);
    return common::VariantPtr(value);
}

std::expected<std::string, std::string> TrayHost::string_property(const RegisteredItem& item,
                                                                  const std::string& name) {
    auto value = property(item, name);
    if (!value) return std::unexpected(value.error());
    // Object paths are accepted too, because the Menu property read through menu_path is one. The
    // error names the actual type, for example "Title is of type i".
    if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_STRING) &&
        !g_variant_is_of_type(value->get(), G_VARIANT_TYPE_OBJECT_PATH)) {
        return std::unexpected(name + " is of type " + g_variant_get_type_string(value->get()));
    }
    return std::string(g_variant_get_string(value->get(), nullptr));
}

std::expected<bool, std::string> TrayHost::bool_property(const RegisteredItem& item,
                                                         const std::string& name) {
    auto value = property(item, name);
    if (!value) return std::unexpected(value.error());
    if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_BOOLEAN)) {
        return std::unexpected(name + " is of type " + g_variant_get_type_string(value->get()));
    }
    return g_variant_get_boolean(value->get()) != FALSE;
}

std::expected<std::vector<ItemPixmap>, std::string> TrayHost::icon_pixmaps(
    const RegisteredItem& item) {
    auto value = property(item, "IconPixmap");
    if (!value) return std::unexpected(value.error());
    if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE("a(iiay)"))) {
        return std::unexpected(std::string("IconPixmap is of type ") +
                               g_variant_get_type_string(value->get()));
    }
    std::vector<ItemPixmap> pixmaps;
    GVariantIter iter;
    g_variant_iter_init(&iter, value->get());
    gint width = 0;
    gint height = 0;
    GVariant* bytes = nullptr;
    // "@ay" hands over a new reference to each byte array, which is dropped once the bytes are
    // copied. An empty array yields size 0 and an empty vector. Width and height are copied as
    // sent and are not checked against the byte count.
    while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &bytes)) {
        gsize size = 0;
        const auto* data = static_cast<const std::uint8_t*>(
            g_variant_get_fixed_array(bytes, &size, sizeof(std::uint8_t)));
        pixmaps.push_back({width, height, std::vector<std::uint8_t>(data, data + size)});
        g_variant_unref(bytes);
    }
    return pixmaps;
}

std::expected<ItemToolTip, std::string> TrayHost::tooltip(const RegisteredItem& item) {
    auto value = property(item, "ToolTip");
    if (!value) return std::unexpected(value.error());
    if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE("(sa(iiay)ss)"))) {
        return std::unexpected(std::string("ToolTip is of type ") +
                               g_variant_get_type_string(value->get()));
    }
    const gchar* icon_name = nullptr;
    const gchar* title = nullptr;
    const gchar* description = nullptr;
    // The nullptr skips the tooltip's pixmaps. "&s" borrows the three strings, which are copied
    // into ItemToolTip before value is freed on return.
    g_variant_get(value->get(), "(&sa(iiay)&s&s)", &icon_name, nullptr, &title, &description);
    return ItemToolTip{icon_name, title, description};
}

std::expected<void, std::string> TrayHost::activate(const RegisteredItem& item, int x, int y) {
    // A null reply_type accepts a reply of any shape; the reply itself is discarded.
    auto reply = call(item.bus_name, item.path, item_interface, "Activate",
                      g_variant_new("(ii)", x, y), nullptr);
    if (!reply) return std::unexpected(reply.error());
    return {};
}

std::expected<void, std::string> TrayHost::secondary_activate(const RegisteredItem& item, int x,
                                                              int y) {
    auto reply = call(item.bus_name, item.path, item_interface, "SecondaryActivate",
                      g_variant_new("(ii)", x, y), nullptr);
    if (!reply) return std::unexpected(reply.error());
    return {};
}

std::expected<void, std::string> TrayHost::provide_activation_token(const RegisteredItem& item,
                                                                    const std::string& token) {
    auto reply = call(item.bus_name, item.path, item_interface, "ProvideXdgActivationToken",
                      g_variant_new("(s)", token.c_str()), nullptr);
    if (!reply) return std::unexpected(reply.error());
    return {};
}

std::expected<std::string, std::string> TrayHost::menu_path(const RegisteredItem& item) {
    return string_property(item, "Menu");
}

std::expected<std::vector<MenuLayoutEntry>, std::string> TrayHost::menu_layout(
    const RegisteredItem& item) {
    // The menu's object path is read anew on each call, so a changed Menu property is followed.
    auto path = menu_path(item);
    if (!path) return std::unexpected(path.error());
    const gchar* no_names[] = {nullptr};
    // Parent 0 is the menu's root, depth -1 asks for every level, and the empty name list asks for
    // every property. Only the root's direct children become entries.
    auto reply = call(item.bus_name, *path, menu_interface, "GetLayout",
                      g_variant_new("(ii^as)", 0, -1, no_names), G_VARIANT_TYPE("(u(ia{sv}av))"));
    if (!reply) return std::unexpected(reply.error());

    guint32 revision = 0;
    GVariant* root = nullptr;
    // The revision is read but not used; @ gives a new reference to root, which owned_root then
    // holds.
    g_variant_get(reply->get(), "(u@(ia{sv}av))", &revision, &root);
    common::VariantPtr owned_root(root);
    // Child 2 of (ia{sv}av) is the av that holds the children.
    common::VariantPtr children(g_variant_get_child_value(root, 2));

    std::vector<MenuLayoutEntry> entries;
    GVariantIter iter;
    g_variant_iter_init(&iter, children.get());
    GVariant* boxed = nullptr;
    // Each child comes boxed in a v; "v" yields a new reference, which child owns.
    while (g_variant_iter_next(&iter, "v", &boxed)) {
        common::VariantPtr child(boxed);
        gint id = 0;
        GVariant* properties = nullptr;
        GVariant* grandchildren = nullptr;
        g_variant_get(child.get(), "(i@a{sv}@av)", &id, &properties, &grandchildren);
        common::VariantPtr owned_properties(properties);
        common::VariantPtr owned_grandchildren(grandchildren);
        // Absent properties take dbusmenu's defaults: type "" for an ordinary item, an empty
        // label, enabled and visible.
        entries.push_back({id, string_in(properties, "type", ""),
                           string_in(properties, "label", ""), bool_in(properties, "enabled", true),
                           bool_in(properties, "visible", true)});
    }
    return entries;
}

std::expected<void, std::string> TrayHost::click_menu_item(const RegisteredItem& item, int id,
                                                           std::uint32_t timestamp) {
    auto path = menu_path(item);
    if (!path) return std::unexpected(path.error());
    // The event's data is an int32 0 inside a variant; the timestamp defaults to 0 in the header.
    auto reply =
        call(item.bus_name, *path, menu_interface, "Event",
             g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), timestamp), nullptr);
    if (!reply) return std::unexpected(reply.error());
    return {};
}

void TrayHost::on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
    auto* host = static_cast<TrayHost*>(self);
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // A bus name registers the default path: ":1.42" gives bus ":1.42" and path
        // "/StatusNotifierItem". A path such as "/org/x/Item" sent from ":1.7" gives bus ":1.7"
        // and that path.
        RegisteredItem item{service, service, "/StatusNotifierItem"};
        // An item may name only its object path; it then lives at the sender's connection.
        if (service[0] == '/') {
            item.bus_name = sender;
            item.path = service;
        }
        // Every call is recorded, repeats included, and the signal carries the service text
        // exactly as it was sent.
        host->registrations_.push_back(item);
        g_dbus_connection_emit_signal(host->connection_.get(), nullptr, watcher_path, watcher_name,
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", service),
                                      nullptr);
    }
    // A null value answers with an empty tuple, for this method and every other one.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayHost::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer self) {
    auto* host = static_cast<TrayHost*>(self);
    const std::string_view name(property);
    // Lists services in arrival order, duplicates included; GDBus consumes the floating variant
    // returned.
    if (name == "RegisteredStatusNotifierItems") {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
        for (const RegisteredItem& item : host->registrations_) {
            g_variant_builder_add(&builder, "s", item.service.c_str());
        }
        return g_variant_builder_end(&builder);
    }
    if (name == "IsStatusNotifierHostRegistered") {
        return g_variant_new_boolean(host->host_registered_);
    }
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    // Any other name is answered with UnknownProperty.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace velmor::fakes
