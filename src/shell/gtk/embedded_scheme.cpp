// The scheme handler: every request of the one fixed host is answered from the embedded files,
// status 200, with its content type, no content security policy and no caching.
#include "shell/gtk/embedded_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <vector>

#include "common/glib_ptr.hpp"
#include "shell/embedded_origin.hpp"

namespace velmor::shell::gtk {

namespace {

void refuse(WebKitURISchemeRequest* request, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

bool on_embedded_host(const char* uri) {
    // Only the fixed host serves files; other hosts of the scheme are not ours.
    return uri != nullptr && is_embedded_origin(uri);
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetTable*>(data);
    if (!on_embedded_host(webkit_uri_scheme_request_get_uri(request))) {
        refuse(request, "unknown host");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto found = lookup_asset(assets, path != nullptr ? path : "/");
    if (!found) {
        refuse(request, "no such file");
        return;
    }
    auto body = std::make_unique<std::vector<std::uint8_t>>(std::move(found->body));
    const auto size = body->size();
    const auto* bytes_start = body->data();
    GBytes* bytes = g_bytes_new_with_free_func(
        bytes_start, size,
        [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
        body.release());
    auto stream = common::ObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = common::ObjectPtr<WebKitURISchemeResponse>(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), found->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // With headers of its own the response shows only those, so the type is among them too.
    soup_message_headers_append(headers, "Content-Type", found->content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_embedded_scheme(WebKitWebContext* context, const AssetTable& assets) {
    const std::string scheme(embedded_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request,
                                           const_cast<AssetTable*>(&assets), nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmor::shell::gtk
