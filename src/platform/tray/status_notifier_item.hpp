// Our tray icon: a StatusNotifierItem exported on the session bus with its dbusmenu menu, which
// registers itself with the notification area's watcher whenever one is present.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/glib_ptr.hpp"
#include "platform/tray/icon_pixmap.hpp"
#include "platform/tray/menu_entry.hpp"

namespace velmor::tray {

using common::ErrorPtr;
using common::NodeInfoPtr;
using common::ObjectPtr;
using common::VariantPtr;

class TrayMenu;

// What the notification area reports of the icon itself. A left click arrives as `activate`
// because the item does not ask for its menu on a left click.
enum class TrayIconEvent { activate, secondary_activate, scroll };

// What the notification area hands over as proof of the user's action, so that the window it
// brings forward may take the focus. Either part may be missing.
struct UserAction {
    std::uint32_t timestamp = 0;   // X11 time of a menu click; 0 when the host sent none
    std::string activation_token;  // the token of ProvideXdgActivationToken; empty when none came
};

struct TrayItemSettings {
    // The item's Id. Panels list items by it and remember them by it (hidden or shown, their
    // place), so it names the program, unlike a short name that another program may use too.
    std::string id;
    std::string title;    // the program's name, as a panel's list of items shows it
    std::string tooltip;  // plain text, shown while the pointer rests on the icon
    // Rows of RGBA pixels, top to bottom; empty for an item without an image.
    std::vector<std::uint8_t> icon_rgba;
    int icon_width = 32;
    int icon_height = 32;
    std::vector<MenuEntry> menu;  // in display order
    std::function<void(TrayIconEvent, const UserAction&)> on_icon_event;
    std::function<void(const std::string& id, const UserAction&)> on_menu_choice;
    // Called whenever it changes whether a notification area shows the item: a watcher is on
    // the bus and a host has registered with it.
    std::function<void(bool has_host)> on_host_change;
};

class TrayItem {
  public:
    // The object paths of the item and of its menu on the bus.
    static constexpr const char* item_path = "/StatusNotifierItem";
    static constexpr const char* menu_path = "/MenuBar";
    static constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";

    // Interface thread only (the thread of the default main context, where the events arrive).
    // Exports the item and its menu and starts watching for the watcher. Having no watcher is no
    // error: the item waits for one. Fails when the session bus cannot be reached, the image or
    // the menu is not valid, or the item's path or bus name is taken (one item per process).
    static std::expected<std::unique_ptr<TrayItem>, std::string> create(TrayItemSettings settings);

    // Interface thread only. Withdraws the item and its menu from the bus.
    ~TrayItem();
    TrayItem(const TrayItem&) = delete;
    TrayItem& operator=(const TrayItem&) = delete;

    // The well-known name the item owns, "org.kde.StatusNotifierItem-<pid>-1".
    const std::string& bus_name() const { return bus_name_; }
    // Interface thread only. Whether a notification area shows the item, as last reported.
    bool has_host() const { return has_host_; }

    // The longest activation token the item keeps; a longer one is dropped.
    static constexpr std::size_t max_token_bytes = 1024;

  private:
    explicit TrayItem(TrayItemSettings settings);

    std::expected<void, std::string> export_item();
    std::expected<void, std::string> own_bus_name();
    void register_with_watcher();
    void ask_for_host();
    void set_host(bool present);
    UserAction take_user_action(std::uint32_t timestamp);
    GVariant* property_value(const gchar* name) const;

    static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                     const gchar* interface, const gchar* property, GError** error,
                                     gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner,
                                    gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
    static void on_watcher_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* signal, GVariant* parameters,
                                  gpointer self);

    TrayItemSettings settings_;
    std::string bus_name_;
    ObjectPtr<GDBusConnection> connection_;
    NodeInfoPtr node_info_;
    VariantPtr icon_pixmaps_;
    VariantPtr tooltip_;
    std::unique_ptr<TrayMenu> menu_;
    guint registration_id_ = 0;
    bool owns_name_ = false;
    guint watch_id_ = 0;
    guint host_signal_id_ = 0;
    ObjectPtr<GCancellable> cancellable_;  // cancels the questions to the watcher at the end
    bool has_host_ = false;
    std::string pending_token_;  // for the next activation or menu click
};

}  // namespace velmor::tray
