// A notification area of our own for tests: it owns org.kde.StatusNotifierWatcher on its own
// connection, records the items that register, and talks to them the way a panel does (reads
// their properties, activates them, reads their dbusmenu layout and clicks its items).
// Every call belongs to the thread of the default main context; the calls to an item run that
// context while they wait, so an item living in the same process can answer.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "common/glib_ptr.hpp"

namespace velmor::fakes {

using common::ErrorPtr;
using common::NodeInfoPtr;
using common::ObjectPtr;
using common::VariantPtr;

// An item as it registered: the text it sent and where it is on the bus.
struct RegisteredItem {
    std::string service;  // the argument of RegisterStatusNotifierItem
    std::string bus_name;
    std::string path;
};

struct ItemPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;
};

struct ItemToolTip {
    std::string icon_name;
    std::string title;
    std::string description;
};

// One child of the menu's root, with the properties a panel draws from.
struct MenuLayoutEntry {
    int id = 0;
    std::string type;  // "" for an ordinary item, "separator"
    std::string label;
    bool enabled = true;
    bool visible = true;
};

class TrayHost {
  public:
    static constexpr std::chrono::milliseconds patience{20000};

    // Opens a connection of its own to the bus at `address`; the watcher is not started yet.
    static std::expected<std::unique_ptr<TrayHost>, std::string> connect(
        const std::string& address);
    // Closes the connection, which also drops the watcher's name.
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Owns the watcher's name and serves its interface.
    std::expected<void, std::string> start_watcher();
    // Stops serving and gives the name back, as a panel that goes away.
    void stop_watcher();

    // Whether the watcher reports a registered host (it does from the start). A change is
    // announced with the watcher's signal, as when a panel starts or ends.
    void set_host_registered(bool registered);

    const std::vector<RegisteredItem>& registrations() const { return registrations_; }
    // Runs the main context until `count` registrations have arrived in all.
    bool wait_for_registrations(std::size_t count, std::chrono::milliseconds timeout = patience);

    std::expected<std::string, std::string> string_property(const RegisteredItem& item,
                                                            const std::string& name);
    std::expected<bool, std::string> bool_property(const RegisteredItem& item,
                                                   const std::string& name);
    std::expected<std::vector<ItemPixmap>, std::string> icon_pixmaps(const RegisteredItem& item);
    std::expected<ItemToolTip, std::string> tooltip(const RegisteredItem& item);

    std::expected<void, std::string> activate(const RegisteredItem& item, int x, int y);
    std::expected<void, std::string> secondary_activate(const RegisteredItem& item, int x, int y);
    std::expected<void, std::string> provide_activation_token(const RegisteredItem& item,
                                                              const std::string& token);

    // The menu at the item's "Menu" property.
    std::expected<std::vector<MenuLayoutEntry>, std::string> menu_layout(
        const RegisteredItem& item);
    std::expected<void, std::string> click_menu_item(const RegisteredItem& item, int id,
                                                     std::uint32_t timestamp = 0);

  private:
    TrayHost() = default;
    std::expected<common::VariantPtr, std::string> call(
        const std::string& bus_name, const std::string& path, const std::string& interface,
        const std::string& method, GVariant* parameters, const GVariantType* reply_type);
    std::expected<common::VariantPtr, std::string> property(const RegisteredItem& item,
                                                            const std::string& name);
    std::expected<std::string, std::string> menu_path(const RegisteredItem& item);

    static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                     const gchar* interface, const gchar* property, GError** error,
                                     gpointer self);

    common::ObjectPtr<GDBusConnection> connection_;
    common::NodeInfoPtr node_info_;
    guint registration_id_ = 0;
    bool owns_name_ = false;
    bool host_registered_ = true;
    std::vector<RegisteredItem> registrations_;
};

}  // namespace velmor::fakes
