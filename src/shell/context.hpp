// The one read-only record the program hands to the shell at start-up: identity, windows,
// package details, window icon, access grants and embedded files.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "shell/window_definition.hpp"

namespace velmor::shell {

class AccessGrantTable;

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // empty: none
    std::string build;        // empty: none
};

// Any thread. Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with numbers without leading zeros.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct BuiltInConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowDefinition> windows;
    std::optional<std::string> content_security_policy;  // none: pages are served without one
    // The program builds its tray itself, so the configuration has no tray section.
    nlohmann::json component_settings = nlohmann::json::object();
    // Values of the build that the running program does not use.
    std::string development_url;
    std::string frontend_dist;
    std::vector<std::string> installer_icons;
};

struct PackageDetails {
    std::string name;
    SemanticVersion version;
    std::string build_name;
    std::string authors;
    std::string description;
};

struct ShellContext {
    BuiltInConfig config;
    PackageDetails package;
    std::span<const std::uint8_t> default_window_icon;  // 32 x 32 RGBA, borrowed constant data
    std::shared_ptr<const AccessGrantTable> access_grants;
    EmbeddedFiles embedded;
};

}  // namespace velmor::shell
