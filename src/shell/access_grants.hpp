// The access grants of the pages to the shell's platform commands, and the checks made against
// them before any platform command runs.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::shell {

class AccessGrantTable;  // defined in access_grants_table.hpp (data only)

// Built once at start-up from constant data; any thread.
const AccessGrantTable& access_grant_table();

// Any thread. Assembles a fresh table from the constant data; fails only when a pattern of that
// data does not compile (which the build already rules out). `access_grant_table` keeps one.
std::expected<AccessGrantTable, std::string> build_access_grant_table();

// Any thread. Decides whether a page of window `window_label` may call the platform command
// `command_key` ("plugin:" + component + "|" + command). `local_origin` is true when the calling
// page was served from the embedded files. The error is the rejection text the page receives.
std::expected<void, std::string> authorize_platform_command(const AccessGrantTable& table,
                                                            std::string_view command_key,
                                                            std::string_view window_label,
                                                            bool local_origin);

// Any thread. Checks `url` against the opener's scope (before anything opens); the error is the
// refusal text the page receives.
std::expected<void, std::string> check_open_url_scope(const AccessGrantTable& table,
                                                      std::string_view url);

// Any thread. As above, for a call that names the program to open `url` with; the name is part
// of the refusal text only.
std::expected<void, std::string> check_open_url_scope(const AccessGrantTable& table,
                                                      std::string_view url,
                                                      std::optional<std::string_view> open_with);

}  // namespace velmor::shell
