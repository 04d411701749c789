// The definition of one window: the properties that shape it, at the shell's defaults.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmor::shell {

struct WindowDefinition {
    std::string label = "main";
    bool create = true;
    std::string url = "index.html";  // a path inside the embedded files
    bool drag_drop_enabled = true;
    bool center = false;
    double width = 800;
    double height = 600;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = "Window";  // placeholder default: no window of the program shows it
    bool fullscreen = false;
    bool focus = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    bool javascript_disabled = false;
};

// Reads a definition sent by a page (camelCase keys as in the interface: "label", "url",
// "title", "width", "height", "resizable", "center", ...); absent keys keep the defaults.
std::expected<WindowDefinition, std::string> window_definition_from_json(
    const nlohmann::json& value);

}  // namespace velmor::shell
