// create_tray with the application's generated default window icon.
#include "lib/tray_handlers.hpp"
#include "shell/assets.hpp"

namespace velmor::lib {

std::expected<std::shared_ptr<tray::TrayItem>, std::string> create_tray(
    const shell::AppHandle& app) {
    return create_tray(app, shell::default_window_icon_rgba());
}

}  // namespace velmor::lib
