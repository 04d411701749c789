// The tray icon and menu of the program, the main window's close-to-hide rule, the routine that
// brings the main window back, and the answer to a second start. Every handler here belongs to
// the interface thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/tray/status_notifier_item.hpp"
#include "shell/app.hpp"
#include "shell/window_event.hpp"

namespace velmor::lib {

// Interface thread only. Builds the tray icon ("main", tooltip "Velmor", the application's default
// window icon) with its menu Open, separator, Quit, wired to the handlers below. The caller keeps
// the item for the rest of the run; dropping it removes the icon. The item's handlers hold a copy
// of `app`, so keeping the item inside the app's own state makes both live until the process
// ends, which is what the tray needs.
std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app);
// The same with the image given as 32 x 32 RGBA pixels (empty: an icon without an image).
std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app, std::span<const std::uint8_t> icon_rgba);

// Interface thread only. A left click (activate) shows the main window; other events do nothing.
void handle_tray_icon_event(const shell::AppHandle& app, tray::TrayIconEvent event);
// Interface thread only. "open" shows the main window, "quit" ends the program with exit code 0;
// other ids do nothing.
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id);
// Interface thread only. Closing "main" only hides it; every other window closes normally.
void handle_window_event(const shell::AppHandle& app, shell::WindowEvent& event);
// Interface thread only. Unminimizes, shows and focuses "main"; each failure is ignored.
void show_main_window(const shell::AppHandle& app);
// Interface thread only. A second start brings the main window forward; what it handed over
// (working directory and arguments) has no other effect.
void on_second_instance(const shell::AppHandle& app, std::string cwd,
                        std::vector<std::string> args, std::string activation_token);

}  // namespace velmor::lib
