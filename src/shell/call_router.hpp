// The road of one page call: the bridge's message is read, the caller's origin checked, platform
// commands decided by the access grants and run by the shell, every other name handed to the
// program's command handler; whatever happens, the reply is settled exactly once.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/command_call.hpp"
#include "shell/platform_commands.hpp"

namespace velmor::shell {

// One call as the bridge script sends it: the JSON text {"command": name, "args": value} or
// {"command": name, "bytes": [0..255, ...]}.
struct BridgeCall {
    std::string name;
    CommandArgs args;
};

// Any thread. Reads a bridge message; the error is the text the page receives.
std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view text);

// Where a call came from: the label of the page's window and the page's current address.
struct CallSource {
    std::string window_label;
    std::string page_uri;
};

// The text for a call from a page outside the embedded origin.
std::string foreign_origin_text(std::string_view command, std::string_view page_uri);

class CallRouter {
  public:
    CallRouter(AppHandle app, PlatformServices services, CommandHandler handler,
               NotFoundText not_found_text);

    // Interface thread only. Settles `reply` exactly once: now, or later through the command
    // handler that took the call.
    void route(const CallSource& source, BridgeCall call,
               const std::shared_ptr<ReplyTarget>& reply);

  private:
    void route_platform(const CallSource& source, BridgeCall& call,
                        const std::shared_ptr<ReplyTarget>& reply);
    std::string not_found(std::string_view name) const;

    AppHandle app_;
    PlatformServices services_;
    CommandHandler handler_;
    NotFoundText not_found_text_;
};

}  // namespace velmor::shell
