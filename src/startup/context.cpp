// The built-in application context, made from constant data and the embedded files.
#include "startup/context.hpp"

#include <glib.h>

#include <memory>

#include "shell/access_grants.hpp"
#include "shell/access_grants_table.hpp"

namespace velmor::startup {

namespace {

// Checked with g_uri_is_valid below before it is stored, so a malformed address ends the build
// with an error that names it instead of reaching the configuration.
constexpr const char* development_url = "http://localhost:1420";

// Keeps every other WindowDefinition default (800 by 600, resizable, visible, decorated) and sets
// only label, url and title; the label must stay "main", the name the tray and close handlers act
// on.
shell::WindowDefinition main_window() {
    shell::WindowDefinition main;  // the shell's defaults are the main window's values
    main.label = "main";
    main.url = "index.html";
    main.title = "Velmor";
    return main;
}

}  // namespace

std::expected<shell::ShellContext, std::string> build_shell_context(
    const shell::EmbeddedFiles& files) {
    shell::ShellContext context;
    auto& config = context.config;
    config.product_name = product_name;
    config.version = product_version;
    config.identifier = app_identifier;
    config.windows.push_back(main_window());
    config.content_security_policy = std::nullopt;
    config.component_settings = nlohmann::json::object();
    if (!g_uri_is_valid(development_url, G_URI_FLAGS_NONE, nullptr)) {
        return std::unexpected(std::string("invalid development server address `") +
                               development_url + "`");
    }
    config.development_url = development_url;
    config.frontend_dist = "../dist";
    config.installer_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                              "icons/icon.icns", "icons/icon.ico"};

    // product_version must parse as a semantic version; its parse error is passed on unchanged and
    // ends the build before the package details are set.
    auto version = shell::parse_semantic_version(product_version);
    if (!version) return std::unexpected(version.error());
    context.package = {product_name, *version, product_name, "placeholder authors",
                       "placeholder description"};

    auto grants = shell::build_access_grant_table();
    if (!grants) return std::unexpected(grants.error());
    // Held as a shared pointer to a const table, so each copy of the context shares one table and
    // none of them can change it.
    context.access_grants = std::make_shared<const shell::AccessGrantTable>(std::move(*grants));

    context.default_window_icon = shell::default_window_icon_rgba();
    context.embedded = files;
    return context;
}

}  // namespace velmor::startup
