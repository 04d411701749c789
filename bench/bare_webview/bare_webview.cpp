// A bare GTK + WebKitGTK window: 800 x 600, titled like the program, showing the files of a dist/
// folder through a secure, CORS-enabled custom scheme. The benchmark's baseline.
// Usage: bare_webview <dist folder> [--no-acceleration]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

// Passed by address as the scheme handler's user data. It lives in `main`'s frame for the whole of
// `gtk_main`.
struct Site {
    std::string root;
};

// Matches on the path's suffix only. Anything else, including unknown types, is served as
// text/html: "/app.js" gives text/javascript, "/font.woff2" gives text/html.
const char* content_type(const std::string& path) {
    // The length check comes first so that `compare` is never given a start position past the end
    // of the string.
    auto ends_with = [&](const char* suffix) {
        return path.size() >= std::strlen(suffix) &&
               path.compare(path.size() - std::strlen(suffix), std::string::npos, suffix) == 0;
    };
    if (ends_with(".js")) return "text/javascript";
    if (ends_with(".css")) return "text/css";
    if (ends_with(".png")) return "image/png";
    if (ends_with(".svg")) return "image/svg+xml";
    return "text/html";
}

// Files by path; any path that names no file gets index.html, as the pages' router expects.
void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto* site = static_cast<const Site*>(data);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    std::string file = site->root + path;
    gchar* body = nullptr;
    gsize size = 0;
    // A path containing ".." is never read. Like a file that cannot be read, it gets index.html
    // instead.
    if (path.find("..") != std::string::npos ||
        !g_file_get_contents(file.c_str(), &body, &size, nullptr)) {
        path = "/index.html";
        file = site->root + path;
        // If index.html cannot be read either, the request fails with a not-found error.
        if (!g_file_get_contents(file.c_str(), &body, &size, nullptr)) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "missing");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
    }
    // The stream takes over `body` and frees it with `g_free`. The local references are released
    // once the request is finished.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(body, static_cast<gssize>(size), g_free);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    // The type is taken from the final path, so a fallback is always text/html.
    webkit_uri_scheme_response_set_content_type(response, content_type(path));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // `gtk_init` has already taken out the arguments GTK recognises, so the checks below see only
    // the rest.
    if (argc < 2) {
        g_printerr("usage: bare_webview <dist folder> [--no-acceleration]\n");
        return 2;
    }
    Site site{argv[1]};
    // The flag is recognised only as the second argument.
    const bool no_acceleration = argc > 2 && std::strcmp(argv[2], "--no-acceleration") == 0;

    WebKitWebContext* context = webkit_web_context_get_default();
    // No destroy function is given, because `site` outlives the main loop.
    webkit_web_context_register_uri_scheme(context, "velmor", answer, &site, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "velmor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "velmor");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Velmor");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (no_acceleration) {
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    // Closing the window ends `gtk_main`, and `main` then returns 0.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "velmor://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
