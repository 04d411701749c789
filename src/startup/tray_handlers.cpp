// The tray icon, its menu and the window handlers: the menu and its actions are tables, the
// handlers look their action up by id.
#include "startup/tray_handlers.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "startup/app_identity.hpp"

namespace velmor::startup {
namespace {

constexpr const char* main_window = "main";
constexpr int icon_side = 32;

struct MenuAction {
    std::string_view id;
    void (*run)(const shell::AppHandle& app, const shell::FocusProof& proof);
};

void open_main(const shell::AppHandle& app, const shell::FocusProof& proof) {
    show_main_window(app, proof);
}

void quit(const shell::AppHandle& app, const shell::FocusProof&) {
    app.backend().request_exit(0);
}

constexpr std::array<MenuAction, 2> menu_actions{{
    {"open", open_main},
    {"quit", quit},
}};

shell::FocusProof proof_of(const tray::UserAction& action) {
    return shell::FocusProof{action.timestamp, action.activation_token};
}

std::vector<tray::MenuEntry> tray_menu() {
    return {{"open", "Open"}, {}, {"quit", "Quit"}};
}

}  // namespace

std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app, std::span<const std::uint8_t> icon_rgba) {
    tray::TrayItemSettings settings;
    // Panels list and remember tray items by their Id; "main", the tray's name in the program,
    // would be mixed up with any other program's "main" item.
    settings.id = app_identifier;
    settings.title = "Velmor";
    settings.tooltip = "Velmor";
    settings.icon_rgba.assign(icon_rgba.begin(), icon_rgba.end());
    settings.icon_width = icon_side;
    settings.icon_height = icon_side;
    settings.menu = tray_menu();
    settings.on_icon_event = [app](tray::TrayIconEvent event, const tray::UserAction& action) {
        handle_tray_icon_event(app, event, action);
    };
    settings.on_menu_choice = [app](const std::string& id, const tray::UserAction& action) {
        handle_tray_menu_event(app, id, action);
    };
    auto presence = app.states().get<TrayHostPresence>();
    if (!presence) {
        app.states().manage(std::make_shared<TrayHostPresence>());
        presence = app.states().get<TrayHostPresence>();
    }
    presence->has_host = false;
    settings.on_host_change = [presence](bool has_host) { presence->has_host = has_host; };

    auto item = tray::TrayItem::create(std::move(settings));
    if (!item) return std::unexpected(item.error());
    return std::shared_ptr<tray::TrayItem>(std::move(*item));
}

void handle_tray_icon_event(const shell::AppHandle& app, tray::TrayIconEvent event,
                            const tray::UserAction& action) {
    if (event == tray::TrayIconEvent::activate) show_main_window(app, proof_of(action));
}

void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id,
                            const tray::UserAction& action) {
    for (const MenuAction& entry : menu_actions) {
        if (entry.id == id) {
            entry.run(app, proof_of(action));
            return;
        }
    }
}

void handle_window_event(const shell::AppHandle& app, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEvent::Kind::close_requested || event.label != main_window) {
        return;
    }
    event.prevent_close();
    // A hidden window comes back only through the tray icon, so it is hidden only while a
    // notification area shows the icon (stock GNOME has none); otherwise it is minimised.
    // A window that cannot be hidden or minimised stays as it is; the close is still cancelled.
    const auto presence = app.states().get<TrayHostPresence>();
    if (presence && presence->has_host) {
        (void)app.backend().hide_window(main_window);
    } else {
        (void)app.backend().minimize_window(main_window);
    }
}

void show_main_window(const shell::AppHandle& app) {
    show_main_window(app, shell::FocusProof{});
}

void show_main_window(const shell::AppHandle& app, const shell::FocusProof& proof) {
    shell::Backend& backend = app.backend();
    if (!backend.has_window(main_window)) return;
    // Each step runs even when the one before failed: any of them brings the window closer.
    (void)backend.unminimize_window(main_window);
    (void)backend.show_window(main_window);
    (void)backend.focus_window_with(main_window, proof);
}

void on_second_instance(const shell::AppHandle& app, const std::string& /*cwd*/,
                        const std::vector<std::string>& /*args*/, std::string activation_token) {
    show_main_window(app, shell::FocusProof{0, std::move(activation_token)});
}

}  // namespace velmor::startup
