// Routing page calls to the platform commands or to the program's command handler.
#include "shell/call_router.hpp"

#include <cstdint>
#include <exception>
#include <vector>

#include "shell/access_grants.hpp"
#include "shell/embedded_origin.hpp"
#include "shell/json_text.hpp"

namespace velmor::shell {

namespace {

constexpr std::string_view platform_prefix = "plugin:";

}  // namespace

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view text) {
    const std::string malformed = "malformed bridge message";
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return std::unexpected(malformed);
    auto command = message.find("command");
    if (command == message.end() || !command->is_string()) return std::unexpected(malformed);
    BridgeCall call{command->get<std::string>(), nlohmann::json::object()};
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_array()) return std::unexpected(malformed);
        std::vector<std::uint8_t> raw;
        raw.reserve(bytes->size());
        for (const auto& byte : *bytes) {
            if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
                return std::unexpected(malformed);
            }
            raw.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
        }
        call.args = std::move(raw);
    } else if (auto args = message.find("args"); args != message.end()) {
        call.args = std::move(*args);
    }
    return call;
}

std::string foreign_origin_text(std::string_view command, std::string_view page_uri) {
    return "Command " + std::string(command) + " not allowed from page " + std::string(page_uri);
}

CallRouter::CallRouter(AppHandle app, PlatformServices services, CommandHandler handler,
                       NotFoundText not_found_text)
    : app_(std::move(app)),
      services_(std::move(services)),
      handler_(std::move(handler)),
      not_found_text_(std::move(not_found_text)) {}

std::string CallRouter::not_found(std::string_view name) const {
    if (not_found_text_) return not_found_text_(name);
    return "Command " + std::string(name) + " not found";
}

void CallRouter::route(const CallSource& source, BridgeCall call,
                       const std::shared_ptr<ReplyTarget>& reply) {
    const std::string name = call.name;
    try {
        // A page from anywhere else must never reach the program's commands, own ones included.
        if (!is_embedded_origin(source.page_uri)) {
            reply->settle(false, foreign_origin_text(name, source.page_uri));
            return;
        }
        if (name.starts_with(platform_prefix)) {
            route_platform(source, call, reply);
            return;
        }
        bool taken =
            handler_ && handler_(app_, CommandCall{name, std::move(call.args), Reply(reply)});
        if (!taken) reply->settle(false, not_found(name));
    } catch (const std::exception& error) {
        // Meant: an escaping exception is a fault of the command; the page still gets an answer.
        reply->settle(false, "command " + name + " failed: " + error.what());
    } catch (...) {
        reply->settle(false, "command " + name + " failed");
    }
}

void CallRouter::route_platform(const CallSource& source, BridgeCall& call,
                                const std::shared_ptr<ReplyTarget>& reply) {
    if (auto allowed =
            authorize_platform_command(*services_.grants, call.name, source.window_label, true);
        !allowed) {
        reply->settle(false, allowed.error());
        return;
    }
    auto result = run_platform_command(services_, call.name, source.window_label, call.args);
    if (!result) {
        reply->settle(false, not_found(call.name));
    } else if (*result) {
        reply->settle(true, to_json_text(**result));
    } else {
        reply->settle(false, result->error());
    }
}

}  // namespace velmor::shell
