// The tray icon, its menu and the window handlers: the menu and its actions are tables, the
// handlers look their action up by id.
#include "lib/tray_handlers.hpp"

#include <array>
#include <string_view>

namespace velmor::lib {
namespace {

constexpr const char* main_window = "main";
constexpr int icon_side = 32;

struct MenuAction {
    std::string_view id;
    void (*run)(const shell::AppHandle& app);
};

void quit(const shell::AppHandle& app) {
    app.backend().request_exit(0);
}

constexpr std::array<MenuAction, 2> menu_actions{{
    {"open", show_main_window},
    {"quit", quit},
}};

std::vector<tray::MenuEntry> tray_menu() {
    return {{"open", "Open"}, {}, {"quit", "Quit"}};
}

}  // namespace

std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app, std::span<const std::uint8_t> icon_rgba) {
    tray::TrayItemSettings settings;
    settings.id = "main";
    settings.tooltip = "Velmor";
    settings.icon_rgba.assign(icon_rgba.begin(), icon_rgba.end());
    settings.icon_width = icon_side;
    settings.icon_height = icon_side;
    settings.menu = tray_menu();
    settings.on_icon_event = [app](tray::TrayIconEvent event) {
        handle_tray_icon_event(app, event);
    };
    settings.on_menu_choice = [app](const std::string& id) { handle_tray_menu_event(app, id); };

    auto item = tray::TrayItem::create(std::move(settings));
    if (!item) return std::unexpected(item.error());
    return std::shared_ptr<tray::TrayItem>(std::move(*item));
}

void handle_tray_icon_event(const shell::AppHandle& app, tray::TrayIconEvent event) {
    if (event == tray::TrayIconEvent::activate) show_main_window(app);
}

void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id) {
    for (const MenuAction& action : menu_actions) {
        if (action.id == id) {
            action.run(app);
            return;
        }
    }
}

void handle_window_event(const shell::AppHandle& app, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEvent::Kind::close_requested || event.label != main_window) {
        return;
    }
    event.prevent_close();
    // A window that cannot be hidden stays as it is; the close is still cancelled.
    (void)app.backend().hide_window(main_window);
}

void show_main_window(const shell::AppHandle& app) {
    shell::Backend& backend = app.backend();
    if (!backend.has_window(main_window)) return;
    // Each step runs even when the one before failed: any of them brings the window closer.
    (void)backend.unminimize_window(main_window);
    (void)backend.show_window(main_window);
    (void)backend.focus_window(main_window);
}

void on_second_instance(const shell::AppHandle& app, std::string, std::vector<std::string>,
                        std::string) {
    show_main_window(app);
}

}  // namespace velmor::lib
