// Origin rules of the embedded pages, on GLib's URI parser.
#include "shell/embedded_origin.hpp"

#include <glib.h>

#include <array>
#include <memory>

#include "common/glib_ptr.hpp"

namespace velmor::shell {

namespace {

using common::UriPtr;

// Percent escapes are kept as written; an empty pointer means g_uri_parse refused the text, as it
// does for a relative reference like "/x".
UriPtr parse(std::string_view text) {
    return UriPtr(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

// A missing component (null, e.g. a URI without a host) never matches.
bool equals_ignoring_case(const char* text, std::string_view expected) {
    return text != nullptr && g_ascii_strcasecmp(text, std::string(expected).c_str()) == 0;
}

}  // namespace

std::string embedded_origin() {
    return std::string(embedded_scheme) + "://" + std::string(embedded_host);
}

bool is_embedded_origin(std::string_view uri) {
    auto parsed = parse(uri);
    if (!parsed) return false;
    return equals_ignoring_case(g_uri_get_scheme(parsed.get()), embedded_scheme) &&
           equals_ignoring_case(g_uri_get_host(parsed.get()), embedded_host) &&
           g_uri_get_port(parsed.get()) == -1 && g_uri_get_userinfo(parsed.get()) == nullptr;
}

std::expected<std::string, std::string> start_address(std::string_view url) {
    const std::string root = embedded_origin() + "/";
    if (url == "index.html") return root;
    const std::string refused =
        "window url must be a path inside the embedded files: " + std::string(url);
    const std::string path(url);
    if (g_uri_peek_scheme(path.c_str()) != nullptr) return std::unexpected(refused);
    GError* error = nullptr;
    char* joined = g_uri_resolve_relative(root.c_str(), path.c_str(), G_URI_FLAGS_ENCODED, &error);
    if (joined == nullptr) {
        g_error_free(error);
        return std::unexpected(refused);
    }
    std::string address(joined);
    g_free(joined);
    // Joining can still leave the origin: "//other/x" is a network-path reference that resolves to
    // host "other".
    if (!is_embedded_origin(address)) return std::unexpected(refused);
    return address;
}

NavigationVerdict judge_navigation(std::string_view uri, bool user_requested) {
    // The embedded origin loads whatever the user intent; only other parseable URIs go on to the
    // scheme check.
    if (is_embedded_origin(uri)) return NavigationVerdict::load;
    auto parsed = parse(uri);
    if (!parsed) return NavigationVerdict::refuse;
    static constexpr std::array<std::string_view, 4> external{"http", "https", "mailto", "tel"};
    for (auto scheme : external) {
        if (equals_ignoring_case(g_uri_get_scheme(parsed.get()), scheme)) {
            return user_requested ? NavigationVerdict::open_externally : NavigationVerdict::refuse;
        }
    }
    // Unparseable URIs and schemes outside the four, e.g. "file:", are always refused.
    return NavigationVerdict::refuse;
}

}  // namespace velmor::shell
