// Opening addresses through GIO's default handler for their scheme.
#include "shell/url_opener.hpp"

#include <gio/gio.h>

namespace velmor::shell {

std::expected<void, std::string> open_in_default_browser(const std::string& url) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string text = error != nullptr ? error->message : "cannot open " + url;
    g_clear_error(&error);
    return std::unexpected(text);
}

}  // namespace velmor::shell
