// The tray item's menu, exported with libdbusmenu-glib. The library numbers its items itself, so
// the menu keeps a map from those numbers back to the program's own item ids.
#pragma once

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "common/glib_ptr.hpp"
#include "platform/tray/menu_entry.hpp"

namespace velmor::tray {

using common::ErrorPtr;
using common::NodeInfoPtr;
using common::ObjectPtr;
using common::VariantPtr;

class TrayMenu {
  public:
    // The id of the chosen item and the X11 time stamp the host sent with the click (0: none).
    using ChooseCallback = std::function<void(const std::string& id, std::uint32_t timestamp)>;

    // Interface thread only. Builds the entries under one root and exports them at `object_path`
    // on `connection`, the process's session bus connection, which the library looks up by itself
    // and later. Fails on an item without a label or on an id used twice.
    static std::expected<std::unique_ptr<TrayMenu>, std::string> create(
        GDBusConnection* connection, const std::string& object_path,
        std::span<const MenuEntry> entries, ChooseCallback on_choose);

    // Interface thread only. Runs `ready` once the menu can be read on the bus: at once when it
    // already can, otherwise from the main loop when the library has exported it.
    void when_exported(std::function<void()> ready);

    // Interface thread only. Withdraws the menu from the bus.
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

  private:
    TrayMenu(GDBusConnection* connection, std::string object_path, ChooseCallback on_choose);
    bool is_exported() const;
    static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);
    static void on_layout_updated(DbusmenuServer* server, guint revision, gint parent,
                                  gpointer self);

    GDBusConnection* connection_;  // owned by the item that owns this menu
    std::string object_path_;
    ChooseCallback on_choose_;
    NodeInfoPtr probe_info_;
    std::function<void()> ready_;
    bool exported_ = false;
    ObjectPtr<DbusmenuServer> server_;
    ObjectPtr<DbusmenuMenuitem> root_;
    std::unordered_map<int, std::string> ids_;  // dbusmenu's item number -> our item id
};

}  // namespace velmor::tray
