// The StatusNotifierItem on GDBus: its properties and methods, the bus name, and the
// registration with the watcher each time a watcher appears on the bus.
#include "platform/tray/status_notifier_item.hpp"

#include <unistd.h>

#include <utility>

#include "platform/tray/tray_menu.hpp"

namespace velmor::tray {
namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

constexpr const char* item_introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

std::string error_text(const char* what, GError* error) {
    return std::string("tray: ") + what + ": " + (error != nullptr ? error->message : "unknown");
}

GVariant* empty_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

GVariant* pixmaps_of(const IconPixmap& pixmap) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    GVariant* entry = g_variant_new("(ii@ay)", pixmap.width, pixmap.height, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &entry, 1);
}

// The notification area shows the tooltip's body as markup; our text is plain, so it is escaped.
GVariant* tooltip_of(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), -1);
    GVariant* tooltip = g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), "", escaped);
    g_free(escaped);
    return tooltip;
}

}  // namespace

TrayItem::TrayItem(TrayItemSettings settings) : settings_(std::move(settings)) {
    // The item's paths are fixed, so a process has one item and its number is always 1.
    bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
}

std::expected<std::unique_ptr<TrayItem>, std::string> TrayItem::create(TrayItemSettings settings) {
    std::unique_ptr<TrayItem> item(new TrayItem(std::move(settings)));
    const TrayItemSettings& wanted = item->settings_;

    if (wanted.icon_rgba.empty()) {
        item->icon_pixmaps_.reset(g_variant_ref_sink(empty_pixmaps()));
    } else {
        auto pixmap =
            icon_pixmap_from_rgba(wanted.icon_rgba, wanted.icon_width, wanted.icon_height);
        if (!pixmap) return std::unexpected(pixmap.error());
        item->icon_pixmaps_.reset(g_variant_ref_sink(pixmaps_of(*pixmap)));
    }
    item->tooltip_.reset(g_variant_ref_sink(tooltip_of(wanted.tooltip)));

    GError* raw_error = nullptr;
    item->connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (!item->connection_) return std::unexpected(error_text("no session bus", error.get()));

    if (auto exported = item->export_item(); !exported) return std::unexpected(exported.error());
    if (auto owned = item->own_bus_name(); !owned) return std::unexpected(owned.error());

    auto menu = TrayMenu::create(
        item->connection_.get(), menu_path, wanted.menu,
        [owner = item.get()](const std::string& id, std::uint32_t timestamp) {
            const UserAction action = owner->take_user_action(timestamp);
            // The library has queued its reply to the click by now. A choice may end the process
            // ("Quit"), so the reply is written out first: the host must not see a click that
            // went unanswered.
            g_dbus_connection_flush_sync(owner->connection_.get(), nullptr, nullptr);
            if (owner->settings_.on_menu_choice) owner->settings_.on_menu_choice(id, action);
        });
    if (!menu) return std::unexpected(menu.error());
    item->menu_ = std::move(*menu);

    // Whether a host shows the item: the watcher's property, then its signals as hosts come
    // and go. The subscription follows the watcher's name to whichever process owns it.
    item->cancellable_.reset(g_cancellable_new());
    item->host_signal_id_ = g_dbus_connection_signal_subscribe(
        item->connection_.get(), watcher_name, watcher_name, nullptr, watcher_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &TrayItem::on_watcher_signal, item.get(), nullptr);

    // A notification area reads the menu as soon as the item registers, so the watching (and
    // with it every registration) starts only once the menu is on the bus.
    item->menu_->when_exported([owner = item.get()] {
        owner->watch_id_ = g_bus_watch_name_on_connection(
            owner->connection_.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
            &TrayItem::on_watcher_appeared, &TrayItem::on_watcher_vanished, owner, nullptr);
    });
    return item;
}

TrayItem::~TrayItem() {
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
    if (host_signal_id_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_.get(), host_signal_id_);
    }
    // Answers still on their way then arrive as cancelled and leave the item alone.
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    if (owns_name_) {
        // Nothing waits for the answer: the name goes with the connection at the latest.
        g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ReleaseName",
                               g_variant_new("(s)", bus_name_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    if (registration_id_ != 0) {
        g_dbus_connection_unregister_object(connection_.get(), registration_id_);
    }
    menu_.reset();
}

std::expected<void, std::string> TrayItem::export_item() {
    GError* raw_error = nullptr;
    node_info_.reset(g_dbus_node_info_new_for_xml(item_introspection, &raw_error));
    ErrorPtr error(raw_error);
    if (!node_info_) return std::unexpected(error_text("bad item description", error.get()));

    static const GDBusInterfaceVTable vtable{
        &TrayItem::on_method_call, &TrayItem::on_get_property, nullptr, {}};
    registration_id_ = g_dbus_connection_register_object(
        connection_.get(), item_path,
        g_dbus_node_info_lookup_interface(node_info_.get(), item_interface), &vtable, this, nullptr,
        &raw_error);
    error.reset(raw_error);
    if (registration_id_ == 0) {
        return std::unexpected(error_text("cannot export the item", error.get()));
    }
    return {};
}

std::expected<void, std::string> TrayItem::own_bus_name() {
    constexpr guint32 do_not_queue = 4;
    constexpr guint32 primary_owner = 1;
    GError* raw_error = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", bus_name_.c_str(), do_not_queue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (!reply) return std::unexpected(error_text("cannot own the bus name", error.get()));
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    if (answer != primary_owner) {
        return std::unexpected("tray: the bus name " + bus_name_ + " is already taken");
    }
    owns_name_ = true;
    return {};
}

void TrayItem::register_with_watcher() {
    g_dbus_connection_call(
        connection_.get(), watcher_name, "/StatusNotifierWatcher", watcher_name,
        "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            // A refused registration is meant to be dropped: the item stays exported and
            // registers again when a watcher next appears. The callback keeps no pointer to the
            // item, so it is safe after the item is gone.
            GError* raw_error = nullptr;
            VariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
            ErrorPtr error(raw_error);
        },
        nullptr);
}

void TrayItem::ask_for_host() {
    g_dbus_connection_call(
        connection_.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GError* raw_error = nullptr;
            VariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
            ErrorPtr error(raw_error);
            // Cancelled: the item is gone.
            if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            bool present = false;
            if (reply) {
                GVariant* raw_value = nullptr;
                g_variant_get(reply.get(), "(v)", &raw_value);
                VariantPtr value(raw_value);
                present = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
                          g_variant_get_boolean(value.get()) != FALSE;
            }
            // A watcher that cannot tell counts as one without a host.
            static_cast<TrayItem*>(self)->set_host(present);
        },
        this);
}

void TrayItem::set_host(bool present) {
    if (present == has_host_) return;
    has_host_ = present;
    if (!settings_.on_host_change) return;
    // An exception must not unwind through GLib's C frames; a failing handler is dropped.
    try {
        settings_.on_host_change(present);
    } catch (...) {
    }
}

UserAction TrayItem::take_user_action(std::uint32_t timestamp) {
    // A token proves one action only, so the next activation takes it and leaves none.
    return UserAction{timestamp, std::exchange(pending_token_, {})};
}

GVariant* TrayItem::property_value(const gchar* name) const {
    const std::string_view property(name);
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string(settings_.id.c_str());
    if (property == "Title") return g_variant_new_string(settings_.title.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconPixmap") return g_variant_ref(icon_pixmaps_.get());
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
        return empty_pixmaps();
    }
    if (property == "IconName" || property == "OverlayIconName" ||
        property == "AttentionIconName" || property == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (property == "ToolTip") return g_variant_ref(tooltip_.get());
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "Menu") return g_variant_new_object_path(menu_path);
    return nullptr;
}

void TrayItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<TrayItem*>(self);
    const std::string_view name(method);
    if (name == "ProvideXdgActivationToken") {
        // The host sends it right before the activation it belongs to. A token only lets the
        // window ask for the focus, so any peer may send one; an oversized one is dropped.
        const gchar* token = nullptr;
        g_variant_get(parameters, "(&s)", &token);
        const std::string_view given(token);
        item->pending_token_ = given.size() <= max_token_bytes ? std::string(given) : "";
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The menu opens through the exported dbusmenu, so ContextMenu has nothing to do here.
    if (name == "ContextMenu" || !item->settings_.on_icon_event) return;
    const TrayIconEvent event = name == "Activate"            ? TrayIconEvent::activate
                                : name == "SecondaryActivate" ? TrayIconEvent::secondary_activate
                                                              : TrayIconEvent::scroll;
    // Activate carries no time stamp; the shell takes the time of its arrival for it.
    const UserAction action =
        event == TrayIconEvent::scroll ? UserAction{} : item->take_user_action(0);
    // An exception must not unwind through GLib's C frames; a failing handler is dropped.
    try {
        item->settings_.on_icon_event(event, action);
    } catch (...) {
    }
}

GVariant* TrayItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer self) {
    GVariant* value = static_cast<const TrayItem*>(self)->property_value(property);
    if (value == nullptr) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    }
    return value;
}

void TrayItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* item = static_cast<TrayItem*>(self);
    item->register_with_watcher();
    item->ask_for_host();
}

void TrayItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<TrayItem*>(self)->set_host(false);
}

void TrayItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* signal, GVariant*, gpointer self) {
    auto* item = static_cast<TrayItem*>(self);
    const std::string_view name(signal);
    if (name == "StatusNotifierHostRegistered") item->set_host(true);
    // Another host may still be there, so the watcher is asked again.
    if (name == "StatusNotifierHostUnregistered") item->ask_for_host();
}

}  // namespace velmor::tray
