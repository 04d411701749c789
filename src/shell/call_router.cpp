// Routing page calls to the platform commands or to the program's command handler.
#include "shell/call_router.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "common/json/arguments.hpp"
#include "common/json/text.hpp"
#include "common/json/tree_reading.hpp"
#include "common/secret_string.hpp"
#include "shell/access_grants.hpp"
#include "shell/embedded_origin.hpp"

namespace velmor::shell {

namespace {

constexpr std::string_view platform_prefix = "plugin:";
constexpr std::string_view malformed_text = "malformed bridge message";

// The value of the \u escape starting at `at` (the backslash), or none.
std::optional<unsigned> escape_at(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
        const char c = text[digit];
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A page string may hold a lone UTF-16 surrogate, which JSON.stringify writes as an escape and
// which the JSON reader refuses; it becomes U+FFFD so that a pasted text with one broken
// character still arrives. Every other byte is kept: a backslash outside a string is an error
// the reader reports anyway, and inside a string every escape is a backslash and one character
// or a \u escape. Each escape keeps its length, so the copy is exactly as long as the message and
// never outgrows the buffer reserved for it (whose bytes the caller wipes).
std::string with_lone_surrogates_replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '\\') {
            out += text[at++];
            continue;
        }
        const auto unit = escape_at(text, at);
        if (!unit) {
            out.append(text.substr(at, 2));
            at += 2;
            continue;
        }
        if (is_high_surrogate(*unit)) {
            const auto next = escape_at(text, at + 6);
            if (next && is_low_surrogate(*next)) {
                out.append(text.substr(at, 12));
                at += 12;
                continue;
            }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
            out += "\\ufffd";
        } else {
            out.append(text.substr(at, 6));
        }
        at += 6;
    }
    return out;
}

// The call a read message names; the members it takes are moved out of `message`.
std::expected<BridgeCall, std::string> call_of_message(nlohmann::json& message) {
    const std::string malformed(malformed_text);
    if (!message.is_object()) return std::unexpected(malformed);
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

}  // namespace

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view text) {
    // The message may carry a password: it is read by the JSON module's tree reader, which copies
    // each string once into a buffer of its size, and every copy of it is wiped once read.
    std::string readable = with_lone_surrogates_replaced(text);
    auto message = json::read_json_tree(readable);
    common::wipe_secret(readable);
    if (!message) return std::unexpected(std::string(malformed_text));
    auto call = call_of_message(*message);
    // What the call did not take (all of it, when the message is refused).
    json::wipe_strings(*message);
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
        reply->settle(true, json::to_json_text(**result));
    } else {
        reply->settle(false, result->error());
    }
}

}  // namespace velmor::shell
