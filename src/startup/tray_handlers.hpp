// The tray icon and menu of the program, the main window's close rule, the routine that brings
// the main window back, and the answer to a second start. Every handler here belongs to the
// interface thread.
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

namespace velmor::startup {

// Whether a notification area shows the tray icon; a shared state that create_tray registers
// and keeps up to date. Interface thread only.
struct TrayHostPresence {
    bool has_host = false;
};

// Interface thread only. Builds the tray icon "main" (on the bus the item com.velmor.app, with
// title and tooltip "Velmor" and the application's default window icon) with its menu Open,
// separator, Quit, wired to the handlers below, and registers TrayHostPresence. The caller keeps
// the item for the rest of the run; dropping it removes the icon. The item's handlers hold a copy
// of `app`, so keeping the item inside the app's own state makes both live until the process
// ends, which is what the tray needs.
std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app);
// The same with the image given as 32 x 32 RGBA pixels (empty: an icon without an image).
std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app, std::span<const std::uint8_t> icon_rgba);

// Interface thread only. A left click (activate) shows the main window, focused with the proof
// the tray handed over; other events do nothing.
void handle_tray_icon_event(const shell::AppHandle& app, tray::TrayIconEvent event,
                            const tray::UserAction& action = {});
// Interface thread only. "open" shows the main window, "quit" ends the program with exit code 0;
// other ids do nothing.
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id,
                            const tray::UserAction& action = {});
// Interface thread only. Closing "main" hides it while a notification area shows the tray icon
// (the icon brings it back) and minimises it otherwise, so it stays reachable from the task bar;
// every other window closes normally.
void handle_window_event(const shell::AppHandle& app, shell::WindowEvent& event);
// Interface thread only. Unminimizes, shows and focuses "main"; each failure is ignored.
void show_main_window(const shell::AppHandle& app);
// The same, with the proof of the user's action that the focus needs on today's desktops.
void show_main_window(const shell::AppHandle& app, const shell::FocusProof& proof);
// Interface thread only. A second start brings the main window forward, focused with the
// activation token it brought (empty when none); its working directory and arguments have no
// other effect.
void on_second_instance(const shell::AppHandle& app, const std::string& cwd,
                        const std::vector<std::string>& args, std::string activation_token);

}  // namespace velmor::startup
