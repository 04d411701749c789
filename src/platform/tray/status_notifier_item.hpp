// Our tray icon: a StatusNotifierItem exported on the session bus with its dbusmenu menu, which
// registers itself with the notification area's watcher whenever one is present.
#pragma once

#include <gio/gio.h>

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

struct TrayItemSettings {
    std::string id;       // the item's id, as the notification area groups items
    std::string tooltip;  // plain text; also the item's title
    // Rows of RGBA pixels, top to bottom; empty for an item without an image.
    std::vector<std::uint8_t> icon_rgba;
    int icon_width = 32;
    int icon_height = 32;
    std::vector<MenuEntry> menu;  // in display order
    std::function<void(TrayIconEvent)> on_icon_event;
    std::function<void(const std::string& id)> on_menu_choice;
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

  private:
    explicit TrayItem(TrayItemSettings settings);

    std::expected<void, std::string> export_item();
    std::expected<void, std::string> own_bus_name();
    void register_with_watcher();
    GVariant* property_value(const gchar* name) const;

    static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                     const gchar* interface, const gchar* property, GError** error,
                                     gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner,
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
};

}  // namespace velmor::tray
