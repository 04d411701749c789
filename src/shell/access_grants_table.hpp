// The data of the access grants: which platform commands the pages of which window may call, the
// catalogue of permissions they were composed from, and the scopes the commands are checked
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::shell {

// Characters that other pattern dialects give a meaning. Patterns holding one are refused rather
// than read literally, so no pattern means something other than what its author had in mind.
inline constexpr std::string_view unsupported_glob_characters = "?[]{}\\";

// Whether `pattern` holds none of the unsupported characters. Usable at compile time, so the
// constant patterns of the program are checked when it is built.
constexpr bool glob_is_supported(std::string_view pattern) {
    return pattern.find_first_of(unsupported_glob_characters) == std::string_view::npos;
}

// Matches `text` against `pattern`, in which '*' stands for any run of characters (none too) and
// every other character for itself. Backtracks only to the last '*', so the cost stays at most
// proportional to the product of both lengths.
constexpr bool glob_matches(std::string_view pattern, std::string_view text) {
    constexpr auto none = std::string_view::npos;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = none;  // position of the last '*' seen in the pattern
    std::size_t resume = 0;   // where in the text that '*' currently stops
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != none) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A pattern that has been checked; only `compile` makes one.
class GlobPattern {
  public:
    static std::expected<GlobPattern, std::string> compile(std::string_view pattern);

    bool matches(std::string_view text) const { return glob_matches(text_, text); }
    const std::string& text() const { return text_; }

  private:
    explicit GlobPattern(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

template <typename Value>
using OrderedMap = std::map<std::string, Value, std::less<>>;

// Values a command compares its arguments with: the opener's are objects {"url": pattern}.
struct Scope {
    std::vector<nlohmann::json> allowed;
    std::vector<nlohmann::json> denied;
};

struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    Scope scope;
};

// A named list of permission identifiers; an identifier of the form "<entry>:<set>" names the
// set of another catalogue entry.
struct PermissionSet {
    std::string identifier;
    std::vector<std::string> permissions;
};

// What one platform component offers. The component in a command's key is the entry's name
// without a leading "core:": entry `core:window` describes the keys "plugin:window|...", entry
// `opener` the keys "plugin:opener|...".
struct CatalogueEntry {
    PermissionSet default_set;
    OrderedMap<Permission> permissions;  // by identifier
    OrderedMap<PermissionSet> permission_sets;
};

// Where a calling page must come from. The program grants nothing to pages of any other origin
// than its own embedded files, so there is no other kind.
enum class GrantContext { local };

struct GrantEntry {
    GrantContext context = GrantContext::local;
    std::vector<GlobPattern> window_patterns;   // matched against the calling window's label
    std::vector<GlobPattern> webview_patterns;  // matched against the calling web view's label
    std::optional<std::uint64_t> scope_number;  // key into AccessGrantTable::command_scopes
};

// The whole table; built once (access_grants.hpp) and read-only afterwards.
class AccessGrantTable {
  public:
    OrderedMap<CatalogueEntry> catalogue;
    // Command key ("plugin:" + component + "|" + command) to the entries that grant it.
    OrderedMap<std::vector<GrantEntry>> allowed_commands;
    OrderedMap<std::vector<GrantEntry>> denied_commands;
    std::map<std::uint64_t, Scope> command_scopes;
    OrderedMap<Scope> global_scopes;  // by component name ("opener")
};

}  // namespace velmor::shell
