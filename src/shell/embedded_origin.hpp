// The origin under which the embedded files are served, and the rules that keep every page on it:
// window start addresses, the origin check for bridge calls and the navigation verdict.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velmor::shell {

// A custom scheme cannot have plain-http semantics in the web view, so the pages live under
// this scheme with one fixed host; storage keyed by origin stays stable across runs.
inline constexpr std::string_view embedded_scheme = "velmor";
inline constexpr std::string_view embedded_host = "localhost";

// "velmor://localhost"
std::string embedded_origin();

// Any thread. True when `uri` has exactly the embedded scheme and host, with no port and no
// user information.
bool is_embedded_origin(std::string_view uri);

// Any thread. The address a window opens for its `url`, a path inside the embedded files:
// "index.html" stands for the root "/", any other path is joined to the root. Refused when the
// path names a scheme or would leave the origin.
std::expected<std::string, std::string> start_address(std::string_view url);

enum class NavigationVerdict {
    load,             // stays on the embedded origin
    open_externally,  // http, https, mailto or tel: handed to the default browser
    refuse,
};

// Any thread. What to do with a navigation to `uri`. External addresses go to the browser only
// when the user asked for them (a click or a new-window request); otherwise, as for an iframe
// pointing elsewhere, they are refused.
NavigationVerdict judge_navigation(std::string_view uri, bool user_requested);

}  // namespace velmor::shell
