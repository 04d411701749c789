// The checks made against the access grants before a platform command runs: may this window's
// page call the command at all, and may the opener open this address.
#include "shell/access_grants.hpp"

#include <algorithm>

#include "shell/access_grants_table.hpp"
#include "shell/fatal_start.hpp"

namespace velmor::shell {
namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns,
                               [&](const GlobPattern& pattern) { return pattern.matches(label); });
}

// Each window of this shell holds one web view, which carries the window's label, so the
// web-view patterns are matched against that same label.
bool entry_admits(const GrantEntry& entry, std::string_view window_label, bool local_origin) {
    if (entry.context == GrantContext::local && !local_origin) return false;
    return any_matches(entry.window_patterns, window_label) ||
           any_matches(entry.webview_patterns, window_label);
}

bool key_admits(const OrderedMap<std::vector<GrantEntry>>& map, std::string_view key,
                std::string_view window_label, bool local_origin) {
    auto found = map.find(key);
    if (found == map.end()) return false;
    return std::ranges::any_of(found->second, [&](const GrantEntry& entry) {
        return entry_admits(entry, window_label, local_origin);
    });
}

// A scope value of the opener is an object {"url": pattern}; anything else matches no address,
// and so does a pattern that does not compile.
bool url_value_matches(const nlohmann::json& value, std::string_view url) {
    if (!value.is_object()) return false;
    auto pattern = value.find("url");
    if (pattern == value.end() || !pattern->is_string()) return false;
    auto compiled = GlobPattern::compile(pattern->get_ref<const std::string&>());
    return compiled && compiled->matches(url);
}

bool any_url_matches(const std::vector<nlohmann::json>& values, std::string_view url) {
    return std::ranges::any_of(
        values, [&](const nlohmann::json& value) { return url_value_matches(value, url); });
}

}  // namespace

std::expected<GlobPattern, std::string> GlobPattern::compile(std::string_view pattern) {
    if (!glob_is_supported(pattern)) {
        auto at = pattern.find_first_of(unsupported_glob_characters);
        return std::unexpected("invalid pattern \"" + std::string(pattern) + "\": the character '" +
                               pattern[at] + "' is not supported");
    }
    return GlobPattern(std::string(pattern));
}

const AccessGrantTable& access_grant_table() {
    static const AccessGrantTable table = [] {
        auto built = build_access_grant_table();
        if (!built) {
            // Unreachable with the program's constant patterns (checked at compile time); should
            // it happen, it is a failure in assembling the start-up context, which ends the start.
            fatal_start("failed to build the access grants: " + built.error());
        }
        return std::move(*built);
    }();
    return table;
}

std::expected<void, std::string> authorize_platform_command(const AccessGrantTable& table,
                                                            std::string_view command_key,
                                                            std::string_view window_label,
                                                            bool local_origin) {
    // A deny entry that matches the call wins over any allow entry.
    bool denied = key_admits(table.denied_commands, command_key, window_label, local_origin);
    if (!denied && key_admits(table.allowed_commands, command_key, window_label, local_origin)) {
        return {};
    }
    return std::unexpected("Command " + std::string(command_key) + " not allowed by ACL");
}

std::expected<void, std::string> check_open_url_scope(const AccessGrantTable& table,
                                                      std::string_view url) {
    return check_open_url_scope(table, url, std::nullopt);
}

std::expected<void, std::string> check_open_url_scope(const AccessGrantTable& table,
                                                      std::string_view url,
                                                      std::optional<std::string_view> open_with) {
    auto scope = table.global_scopes.find("opener");
    if (scope != table.global_scopes.end() && !any_url_matches(scope->second.denied, url) &&
        any_url_matches(scope->second.allowed, url)) {
        return {};
    }
    std::string refusal = "Not allowed to open url " + std::string(url);
    if (open_with) refusal.append(" with ").append(*open_with);
    return std::unexpected(std::move(refusal));
}

}  // namespace velmor::shell
