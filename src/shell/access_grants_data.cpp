// The constant data of the access grants and the assembly of the table from it: the permission
// catalogue of the platform components, the commands granted to each window, the opener's scope.
#include <span>
#include <string_view>

#include "shell/access_grants.hpp"
#include "shell/access_grants_table.hpp"

namespace velmor::shell {
namespace {

using Names = std::span<const std::string_view>;

// Window labels are compiled into glob patterns; with no '*' in them, each matches only a window
// whose label is exactly this text.
constexpr std::string_view main_window = "main";
constexpr std::string_view about_window = "about";

// A key granted to both windows has its "about" entry first.
constexpr std::string_view both[] = {about_window, main_window};
// One-label lists for commands granted to a single window. Each label becomes its own GrantEntry
// for the command.
constexpr std::string_view main_only[] = {main_window};
constexpr std::string_view about_only[] = {about_window};

// One command of a component and the labels of the windows allowed to call it.
// build_access_grant_table turns each label into one GrantEntry under the key
// "plugin:<component>|<command>".
struct GrantedCommand {
    std::string_view command;
    Names windows;
};

// One component's commands as they appear in the command key. The name here has no "core:" prefix,
// unlike its catalogue entry.
struct ComponentGrants {
    std::string_view component;  // as in the key: "plugin:" + component + "|" + command
    std::span<const GrantedCommand> commands;
};

// These are exactly the commands in app_defaults. Commands such as "app_hide" are offered in the
// catalogue but granted to no window.
constexpr GrantedCommand app_grants[] = {
    {"bundle_type", both},       {"identifier", both},      {"name", both},
    {"register_listener", both}, {"remove_listener", both}, {"shell_version", both},
    {"version", both},
};

constexpr GrantedCommand event_grants[] = {
    {"emit", both},
    {"emit_to", both},
    {"listen", both},
    {"unlisten", both},
};

constexpr GrantedCommand image_grants[] = {
    {"from_bytes", both}, {"from_path", both}, {"new", both}, {"rgba", both}, {"size", both},
};

constexpr GrantedCommand menu_grants[] = {
    {"append", both},
    {"create_default", both},
    {"get", both},
    {"insert", both},
    {"is_checked", both},
    {"is_enabled", both},
    {"items", both},
    {"new", both},
    {"popup", both},
    {"prepend", both},
    {"remove", both},
    {"remove_at", both},
    {"set_accelerator", both},
    {"set_as_app_menu", both},
    {"set_as_help_menu_for_nsapp", both},
    {"set_as_window_menu", both},
    {"set_as_windows_menu_for_nsapp", both},
    {"set_checked", both},
    {"set_enabled", both},
    {"set_icon", both},
    {"set_text", both},
    {"text", both},
};

// Every notification command is granted to the main window only. A page of the about window gets a
// rejection for each of them.
constexpr GrantedCommand notification_grants[] = {
    {"batch", main_only},
    {"cancel", main_only},
    {"check_permissions", main_only},
    {"create_channel", main_only},
    {"delete_channel", main_only},
    {"get_active", main_only},
    {"get_pending", main_only},
    {"is_permission_granted", main_only},
    {"list_channels", main_only},
    {"notify", main_only},
    {"permission_state", main_only},
    {"register_action_types", main_only},
    {"register_listener", main_only},
    {"remove_active", main_only},
    {"request_permission", main_only},
    {"show", main_only},
};

// "open_path" is in opener_commands but not here, so no window may call it. The two granted
// commands are for the main window only.
constexpr GrantedCommand opener_grants[] = {
    {"open_url", main_only},
    {"reveal_item_in_dir", main_only},
};

constexpr GrantedCommand path_grants[] = {
    {"basename", both}, {"dirname", both},   {"extname", both}, {"is_absolute", both},
    {"join", both},     {"normalize", both}, {"resolve", both}, {"resolve_directory", both},
};

constexpr GrantedCommand resources_grants[] = {
    {"close", both},
};

constexpr GrantedCommand tray_grants[] = {
    {"get_by_id", both},
    {"new", both},
    {"remove_by_id", both},
    {"set_icon", both},
    {"set_icon_as_template", both},
    {"set_menu", both},
    {"set_show_menu_on_left_click", both},
    {"set_temp_dir_path", both},
    {"set_title", both},
    {"set_tooltip", both},
    {"set_visible", both},
};

// Only "create_webview_window" is limited to the main window. The other four match
// webview_defaults and are granted to both windows.
constexpr GrantedCommand webview_grants[] = {
    {"create_webview_window", main_only},
    {"get_all_webviews", both},
    {"internal_toggle_devtools", both},
    {"webview_position", both},
    {"webview_size", both},
};

// Two entries differ from the rest. "close" is granted to the about window only and "set_focus" to
// the main window only; all others go to both windows.
constexpr GrantedCommand window_grants[] = {
    {"available_monitors", both},
    {"close", about_only},
    {"current_monitor", both},
    {"cursor_position", both},
    {"get_all_windows", both},
    {"inner_position", both},
    {"inner_size", both},
    {"internal_toggle_maximize", both},
    {"is_always_on_top", both},
    {"is_closable", both},
    {"is_decorated", both},
    {"is_enabled", both},
    {"is_focused", both},
    {"is_fullscreen", both},
    {"is_maximizable", both},
    {"is_maximized", both},
    {"is_minimizable", both},
    {"is_minimized", both},
    {"is_resizable", both},
    {"is_visible", both},
    {"monitor_from_point", both},
    {"outer_position", both},
    {"outer_size", both},
    {"primary_monitor", both},
    {"scale_factor", both},
    {"set_focus", main_only},
    {"theme", both},
    {"title", both},
};

// In the byte order of the keys.
constexpr ComponentGrants granted_commands[] = {
    {"app", app_grants},
    {"event", event_grants},
    {"image", image_grants},
    {"menu", menu_grants},
    {"notification", notification_grants},
    {"opener", opener_grants},
    {"path", path_grants},
    {"resources", resources_grants},
    {"tray", tray_grants},
    {"webview", webview_grants},
    {"window", window_grants},
};

// The addresses the pages may hand to the browser.
constexpr std::string_view opener_url_patterns[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// Each offered command has the permissions "allow-<command>" and "deny-<command>" (with "_" as
// "-"); a scoped permission names no command and carries URL patterns.
struct ScopedPermission {
    // The identifier the permission is stored under in its catalogue entry.
    std::string_view identifier;
    // Each pattern becomes one allowed object {"url": pattern} of the permission's scope (see
    // url_scope).
    Names url_patterns;
};

// The constant description of one catalogue entry, turned into a CatalogueEntry by
// catalogue_entry. The name is the map key, such as "core:window".
struct CatalogueSource {
    std::string_view name;
    Names commands;        // offered, whether granted to a window or not
    Names default_allows;  // commands whose allow permission is in the default set, in order
    Names default_others;  // further identifiers of the default set, after those
    std::span<const ScopedPermission> scoped_permissions;
};

// An empty span that stands for an absent command or identifier list. Loops over it do nothing.
constexpr Names none{};

// The default set of the "core" entry. Each identifier names another entry's default set in the
// "<entry>:<set>" form; the order is kept as written, not key order.
constexpr std::string_view core_default_sets[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

constexpr std::string_view app_commands[] = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "shell_version",
    "version",
};
// The app commands whose allow permissions form the default set. The other seven app commands
// still get allow- and deny- permissions, but outside that set.
constexpr std::string_view app_defaults[] = {
    "bundle_type",     "identifier",    "name",    "register_listener",
    "remove_listener", "shell_version", "version",
};

// Used as both the offered commands and the default allows of "core:event", so the default set
// allows every event command.
constexpr std::string_view event_commands[] = {"emit", "emit_to", "listen", "unlisten"};

// Like event_commands, this list serves as both offered commands and default allows.
constexpr std::string_view image_commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};

constexpr std::string_view menu_commands[] = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};

// Every path command is also a default allow, and all eight are granted to both windows.
constexpr std::string_view path_commands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};

// The only resources command. It is offered, in the default set and granted to both windows.
constexpr std::string_view resources_commands[] = {"close"};

constexpr std::string_view tray_commands[] = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};

// Eighteen commands are offered, but only the four in webview_defaults enter the default set.
constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// The default set keeps this order, not alphabetical order: "allow-get-all-webviews",
// "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools".
constexpr std::string_view webview_defaults[] = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
    "internal_toggle_devtools",
};

// Every window command offered; each gets its own allow and deny permission in the catalogue.
constexpr std::string_view window_commands[] = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
// The window commands granted to both windows; "close" and "set_focus" are granted one by one.
constexpr std::string_view window_defaults[] = {
    "available_monitors",
    "current_monitor",
    "cursor_position",
    "get_all_windows",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "scale_factor",
    "theme",
    "title",
};

// Every notification command is offered and also in the default set, as with event.
constexpr std::string_view notification_commands[] = {
    "batch",
    "cancel",
    "check_permissions",
    "create_channel",
    "delete_channel",
    "get_active",
    "get_pending",
    "is_permission_granted",
    "list_channels",
    "notify",
    "permission_state",
    "register_action_types",
    "register_listener",
    "remove_active",
    "request_permission",
    "show",
};

// Three offered commands; "open_path" is left out of the defaults in the next line.
constexpr std::string_view opener_commands[] = {"open_path", "open_url", "reveal_item_in_dir"};
constexpr std::string_view opener_defaults[] = {"open_url", "reveal_item_in_dir"};
// Appended to the opener's default set after "allow-open-url" and "allow-reveal-item-in-dir". It
// names the scoped permission defined next.
constexpr std::string_view opener_default_others[] = {"allow-default-urls"};
// The opener's one scoped permission. It names no command and allows only the URLs matched by
// opener_url_patterns.
constexpr ScopedPermission opener_scoped[] = {{"allow-default-urls", opener_url_patterns}};

// In the order the entries are put into the catalogue (their key order).
constexpr CatalogueSource catalogue_sources[] = {
    {"core", none, none, core_default_sets, {}},
    {"core:app", app_commands, app_defaults, none, {}},
    {"core:event", event_commands, event_commands, none, {}},
    {"core:image", image_commands, image_commands, none, {}},
    {"core:menu", menu_commands, menu_commands, none, {}},
    {"core:path", path_commands, path_commands, none, {}},
    {"core:resources", resources_commands, resources_commands, none, {}},
    {"core:tray", tray_commands, tray_commands, none, {}},
    {"core:webview", webview_commands, webview_defaults, none, {}},
    {"core:window", window_commands, window_defaults, none, {}},
    {"notification", notification_commands, notification_commands, none, {}},
    {"opener", opener_commands, opener_defaults, opener_default_others, opener_scoped},
};

// Runs at compile time over every window label and every opener URL pattern. It returns false as
// soon as one holds a character from unsupported_glob_characters.
constexpr bool constant_patterns_supported() {
    for (const auto& component : granted_commands) {
        for (const auto& granted : component.commands) {
            for (auto label : granted.windows) {
                if (!glob_is_supported(label)) return false;
            }
        }
    }
    for (auto pattern : opener_url_patterns) {
        if (!glob_is_supported(pattern)) return false;
    }
    return true;
}
// Turns such a pattern into a build error. The constant data therefore cannot reach
// build_access_grant_table with a pattern that glob_is_supported refuses.
static_assert(constant_patterns_supported(), "a constant access-grant pattern does not compile");

// Appends the command to the prefix with each '_' replaced by '-'. For example, ("deny-",
// "set_as_app_menu") gives "deny-set-as-app-menu".
std::string permission_name(std::string_view prefix, std::string_view command) {
    std::string name(prefix);
    for (char c : command) name += c == '_' ? '-' : c;
    return name;
}

// Only the allowed list is filled; denied stays empty. For example, "tel:*" becomes the allowed
// object {"url": "tel:*"}.
Scope url_scope(Names patterns) {
    Scope scope;
    for (auto pattern : patterns) scope.allowed.push_back(nlohmann::json{{"url", pattern}});
    return scope;
}

// Builds the entry in two steps. First the default set named "default": allow permissions for
// default_allows in their order, then default_others as they stand. Then one allow and one deny
// permission for every offered command, and the scoped permissions. permission_sets stays empty.
CatalogueEntry catalogue_entry(const CatalogueSource& source) {
    CatalogueEntry entry;
    entry.default_set.identifier = "default";
    for (auto command : source.default_allows) {
        entry.default_set.permissions.push_back(permission_name("allow-", command));
    }
    for (auto other : source.default_others) entry.default_set.permissions.emplace_back(other);

    for (auto command : source.commands) {
        auto allow = permission_name("allow-", command);
        auto deny = permission_name("deny-", command);
        // std::map::emplace inserts nothing when the identifier is already present, so a repeated
        // identifier keeps the permission first stored under it.
        entry.permissions.emplace(allow, Permission{allow, {std::string(command)}, {}, {}});
        entry.permissions.emplace(deny, Permission{deny, {}, {std::string(command)}, {}});
    }
    // Scoped permissions go in after the command permissions. One sharing an identifier with a
    // command permission would be left out by emplace.
    for (const auto& scoped : source.scoped_permissions) {
        std::string identifier(scoped.identifier);
        entry.permissions.emplace(identifier,
                                  Permission{identifier, {}, {}, url_scope(scoped.url_patterns)});
    }
    return entry;
}

// One entry per window label. The window pattern is the compiled label, there are no web view
// patterns and no scope number, and the context is the default local one.
std::expected<GrantEntry, std::string> grant_entry(std::string_view window_label) {
    auto pattern = GlobPattern::compile(window_label);
    if (!pattern) return std::unexpected(pattern.error());
    GrantEntry entry;
    entry.window_patterns.push_back(std::move(*pattern));
    return entry;
}

}  // namespace

// The catalogue entries go in first, keyed by source name. Then one allowed_commands key per
// granted command, with one GrantEntry per window label. denied_commands and command_scopes stay
// empty. Finally the opener gets its global URL scope.
std::expected<AccessGrantTable, std::string> build_access_grant_table() {
    AccessGrantTable table;
    for (const auto& source : catalogue_sources) {
        table.catalogue.emplace(std::string(source.name), catalogue_entry(source));
    }

    for (const auto& component : granted_commands) {
        for (const auto& granted : component.commands) {
            std::string key = "plugin:";
            // For example, component "window" and command "close" give the key
            // "plugin:window|close".
            key.append(component.component).append("|").append(granted.command);
            std::vector<GrantEntry> entries;
            for (auto label : granted.windows) {
                auto entry = grant_entry(label);
                // The first label that fails to compile ends the build with its error, and the
                // partly built table is dropped.
                if (!entry) return std::unexpected(entry.error());
                entries.push_back(std::move(*entry));
            }
            // A command listed twice under one component would keep only its first list of
            // entries, because emplace does not overwrite.
            table.allowed_commands.emplace(std::move(key), std::move(entries));
        }
    }

    // The same four URL patterns as the scoped permission "allow-default-urls", stored under the
    // component name "opener".
    table.global_scopes.emplace("opener", url_scope(opener_url_patterns));
    return table;
}

}  // namespace velmor::shell
