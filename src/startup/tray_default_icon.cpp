// create_tray with the application's generated default window icon.
#include "shell/assets.hpp"
#include "startup/tray_handlers.hpp"

namespace velmor::startup {

std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app) {
    return create_tray(app, shell::default_window_icon_rgba());
}

}  // namespace velmor::startup
