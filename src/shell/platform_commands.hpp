// The platform commands the shell implements for the pages ("plugin:" names): event
// subscriptions, the window list, focus, close and creation, opening addresses and the
// application's identity. They run only after the access grants allowed the call.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/event_bus.hpp"

namespace velmor::shell {

class AccessGrantTable;

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

// What the platform commands act on. All of it belongs to the interface thread.
struct PlatformServices {
    Backend* backend = nullptr;
    EventBus* events = nullptr;
    const AccessGrantTable* grants = nullptr;
    AppIdentity identity;
    std::function<std::expected<void, std::string>(const std::string& url)> open_url;
};

using PlatformResult = std::expected<nlohmann::json, std::string>;

// Interface thread only. Runs platform command `key` for a page of window `window_label`;
// none when the shell does not implement `key`.
std::optional<PlatformResult> run_platform_command(const PlatformServices& services,
                                                   std::string_view key,
                                                   const std::string& window_label,
                                                   const CommandArgs& args);

}  // namespace velmor::shell
