// Building the tray menu from its entries and turning dbusmenu's "clicked" events back into ids.
#include "platform/tray/tray_menu.hpp"

#include <libdbusmenu-glib/client.h>

#include <unordered_set>
#include <utility>

namespace velmor::tray {

namespace {

constexpr const char* menu_interface_only =
    R"xml(<node><interface name="com.canonical.dbusmenu"/></node>)xml";

}  // namespace

TrayMenu::TrayMenu(GDBusConnection* connection, std::string object_path, ChooseCallback on_choose)
    : connection_(connection),
      object_path_(std::move(object_path)),
      on_choose_(std::move(on_choose)),
      probe_info_(g_dbus_node_info_new_for_xml(menu_interface_only, nullptr)) {}

std::expected<std::unique_ptr<TrayMenu>, std::string> TrayMenu::create(
    GDBusConnection* connection, const std::string& object_path, std::span<const MenuEntry> entries,
    ChooseCallback on_choose) {
    std::unordered_set<std::string> seen;
    for (const MenuEntry& entry : entries) {
        if (entry.is_separator()) continue;
        if (entry.label.empty()) {
            return std::unexpected("tray menu: the item \"" + entry.id + "\" has no label");
        }
        if (!seen.insert(entry.id).second) {
            return std::unexpected("tray menu: the id \"" + entry.id + "\" is used twice");
        }
    }

    std::unique_ptr<TrayMenu> menu(new TrayMenu(connection, object_path, std::move(on_choose)));
    menu->root_.reset(dbusmenu_menuitem_new());
    for (const MenuEntry& entry : entries) {
        ObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
        if (entry.is_separator()) {
            dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                           DBUSMENU_CLIENT_TYPES_SEPARATOR);
        } else {
            dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                           entry.label.c_str());
            menu->ids_.emplace(dbusmenu_menuitem_get_id(item.get()), entry.id);
            g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(&TrayMenu::on_item_activated), menu.get());
        }
        dbusmenu_menuitem_child_append(menu->root_.get(), item.get());
    }
    menu->server_.reset(dbusmenu_server_new(object_path.c_str()));
    // The library signals a layout update right after it has exported the menu (and at other
    // times), so each one is a moment to look again.
    g_signal_connect(menu->server_.get(), DBUSMENU_SERVER_SIGNAL_LAYOUT_UPDATED,
                     G_CALLBACK(&TrayMenu::on_layout_updated), menu.get());
    dbusmenu_server_set_root(menu->server_.get(), menu->root_.get());
    return menu;
}

void TrayMenu::when_exported(std::function<void()> ready) {
    exported_ = exported_ || is_exported();
    if (exported_) {
        ready();
        return;
    }
    ready_ = std::move(ready);
}

// The library has no way to ask whether its object is on the bus yet. Registering an object for
// the same interface at the same path is refused exactly while it is there; a probe that gets
// through is withdrawn at once, before the main loop could deliver anything to it.
bool TrayMenu::is_exported() const {
    GError* raw_error = nullptr;
    const guint probe = g_dbus_connection_register_object(connection_, object_path_.c_str(),
                                                          probe_info_->interfaces[0], nullptr,
                                                          nullptr, nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (probe != 0) {
        g_dbus_connection_unregister_object(connection_, probe);
        return false;
    }
    return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS);
}

void TrayMenu::on_layout_updated(DbusmenuServer*, guint, gint, gpointer self) {
    auto* menu = static_cast<TrayMenu*>(self);
    if (menu->exported_ || !menu->is_exported()) return;
    menu->exported_ = true;
    if (auto ready = std::exchange(menu->ready_, nullptr)) ready();
}

TrayMenu::~TrayMenu() {
    // The library may still hold items in pending event dispatches after the root goes, so cut
    // every signal that points at this object first.
    if (root_) {
        GList* children = dbusmenu_menuitem_get_children(root_.get());
        for (GList* child = children; child != nullptr; child = child->next) {
            g_signal_handlers_disconnect_by_data(child->data, this);
        }
    }
    if (server_) g_signal_handlers_disconnect_by_data(server_.get(), this);
    server_.reset();
    root_.reset();
}

void TrayMenu::on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self) {
    auto* menu = static_cast<TrayMenu*>(self);
    auto found = menu->ids_.find(dbusmenu_menuitem_get_id(item));
    if (found == menu->ids_.end()) return;
    // An exception must not unwind through the library's C frames; a failing handler is dropped.
    try {
        menu->on_choose_(found->second, static_cast<std::uint32_t>(timestamp));
    } catch (...) {
    }
}

}  // namespace velmor::tray
