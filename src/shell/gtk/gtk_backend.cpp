// Windows and web views on GTK 3 + WebKitGTK: creation from a definition, the close request,
// the navigation policy, page calls and event delivery.
#include "shell/gtk/gtk_backend.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "common/json/text.hpp"
#include "common/secret_string.hpp"
#include "shell/embedded_origin.hpp"
#include "shell/gtk/embedded_scheme.hpp"
#include "shell/gtk/page_lifetime.hpp"
#include "shell/gtk/page_reply.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "shell/gtk/place_keeper.hpp"
#include "shell/url_opener.hpp"

namespace velmor::shell::gtk {

namespace {

// The name of the pages' message channel to the shell.
constexpr const char* bridge_channel = "velmor";
constexpr std::size_t icon_side = 32;

std::string no_window_text(const std::string& label) {
    return "no window with the label `" + label + "`";
}

std::string user_folder(const char* base, const std::string& identifier, const char* leaf) {
    char* path = g_build_filename(base, identifier.c_str(), leaf, nullptr);
    std::string result(path);
    g_free(path);
    return result;
}

// The raw RGBA image as a pixbuf over the constant data itself: nothing is decoded or copied.
common::ObjectPtr<GdkPixbuf> icon_pixbuf(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != icon_side * icon_side * 4) return {};
    return common::ObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB,
                                                                 TRUE, 8, icon_side, icon_side,
                                                                 icon_side * 4, nullptr, nullptr));
}

// The X11 time to present a window with. The request comes through D-Bus or the instance
// socket, not as an event of this display, so there is no current event time: without a time
// stamp of the action (the click's, or the "_TIME<n>" of a startup id) the server's time now
// stands for it, since the action has just happened. Elsewhere the time plays no part.
guint32 focus_time(GtkWindow* toplevel, const FocusProof& proof) {
    if (proof.event_time != 0) return proof.event_time;
    const std::string& token = proof.activation_token;
    if (const auto at = token.rfind("_TIME"); at != std::string::npos) {
        const std::string digits = token.substr(at + 5);
        char* end = nullptr;
        const unsigned long long time = std::strtoull(digits.c_str(), &end, 10);
        if (!digits.empty() && end != nullptr && *end == '\0' && time != 0 &&
            time <= std::numeric_limits<guint32>::max()) {
            return static_cast<guint32>(time);
        }
    }
#ifdef GDK_WINDOWING_X11
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(toplevel));
    if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) return gdk_x11_get_server_time(surface);
#else
    (void)toplevel;
#endif
    return GDK_CURRENT_TIME;
}

// The page's message read as a bridge call. The message may carry a password: it is read in
// place from the bytes WebKit hands over (by length, so a NUL does not cut it), and those bytes are
// wiped before they are freed.
std::expected<BridgeCall, std::string> read_page_message(JSCValue* message) {
    if (!jsc_value_is_string(message)) return parse_bridge_message({});
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto call = parse_bridge_message(text != nullptr ? std::string_view(text, size) : "");
    // The bytes are a fresh copy that only this function holds.
    if (text != nullptr) common::wipe_secret(const_cast<char*>(text), size);
    g_bytes_unref(bytes);
    return call;
}

void run_posted(gpointer data) {
    auto* work = static_cast<std::function<void()>*>(data);
    try {
        (*work)();
    } catch (...) {
        // Meant: posted work reports through its own channels; the loop must go on.
    }
}

}  // namespace

struct GtkBackend::WebWindow {
    GtkBackend* shell = nullptr;
    std::string label;
    GtkWidget* toplevel = nullptr;  // owned by GTK's list of toplevels until destroyed
    WebKitWebView* view = nullptr;  // child of `toplevel`
    common::ObjectPtr<WebKitUserContentManager> content;
    std::unique_ptr<PageLifetime> page_lifetime;
    std::unique_ptr<PlaceKeeper> place_keeper;
};

GtkBackend::GtkBackend(std::shared_ptr<AppCore> core, const ShellContext& context,
                       Registrations& registrations, BackendOptions options)
    : app_(std::move(core)),
      interface_thread_(std::this_thread::get_id()),
      options_(options),
      identity_{context.config.product_name, context.config.version, context.config.identifier},
      version_(context.package.version),
      window_event_handler_(std::move(registrations.window_event_handler)),
      icon_(icon_pixbuf(context.default_window_icon)) {
    // The web views keep their data under the user's data folder, kept between runs.
    const std::string data_dir =
        user_folder(g_get_user_data_dir(), identity_.identifier, "webview");
    const std::string cache_dir =
        user_folder(g_get_user_cache_dir(), identity_.identifier, "webview");
    auto data_manager = common::ObjectPtr<WebKitWebsiteDataManager>(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    web_context_ = common::ObjectPtr<WebKitWebContext>(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    // The pages come from memory; a cache would only cost memory.
    webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_embedded_scheme(web_context_.get(), *context.embedded.assets);
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
        g_signal_connect(web_context_.get(), "automation-started",
                         G_CALLBACK(on_automation_started), this);
    }

    PlatformServices services{this, &events_, context.access_grants.get(), identity_,
                              open_in_default_browser};
    router_ = std::make_unique<CallRouter>(app_, std::move(services),
                                           std::move(registrations.command_handler),
                                           std::move(registrations.not_found_text));
}

GtkBackend::~GtkBackend() = default;

void GtkBackend::post_to_interface(std::function<void()> work) {
    auto* posted = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            run_posted(data);
            return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkBackend::emit_to_all(const std::string& event, const nlohmann::json& payload) {
    post_to_interface([this, event, payload] { deliver_event(event, payload); });
}

void GtkBackend::deliver_event(const std::string& event, const nlohmann::json& payload) {
    assert(on_interface_thread());
    for (const auto& delivery : events_.deliveries(event, payload)) {
        auto* window = find(delivery.window_label);
        if (window == nullptr) continue;
        const char* uri = webkit_web_view_get_uri(window->view);
        // Events are for the program's own pages only.
        if (uri == nullptr || !is_embedded_origin(uri)) continue;
        webkit_web_view_evaluate_javascript(window->view, delivery.script.data(),
                                            static_cast<gssize>(delivery.script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

void GtkBackend::request_exit(int code) {
    post_to_interface([this, code] { quit_loop(code); });
}

void GtkBackend::quit_loop(int code) {
    assert(on_interface_thread());
    if (!exit_code_) exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
}

GtkBackend::WebWindow* GtkBackend::find(const std::string& label) const {
    for (const auto& window : windows_) {
        if (window->label == label) return window.get();
    }
    return nullptr;
}

std::expected<GtkBackend::WebWindow*, std::string> GtkBackend::require(
    const std::string& label) const {
    auto* window = find(label);
    if (window == nullptr) return std::unexpected(no_window_text(label));
    return window;
}

bool GtkBackend::has_window(const std::string& label) {
    assert(on_interface_thread());
    return find(label) != nullptr;
}

std::expected<void, std::string> GtkBackend::show_window(const std::string& label) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    gtk_widget_show((*window)->toplevel);
    return {};
}

std::expected<void, std::string> GtkBackend::hide_window(const std::string& label) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    // GTK places a window anew each time it maps it: the keeper brings it back as it was left.
    (*window)->place_keeper->hide();
    return {};
}

std::expected<void, std::string> GtkBackend::unminimize_window(const std::string& label) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    gtk_window_deiconify(GTK_WINDOW((*window)->toplevel));
    return {};
}

std::expected<void, std::string> GtkBackend::focus_window(const std::string& label) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    gtk_window_present(GTK_WINDOW((*window)->toplevel));
    return {};
}

std::expected<void, std::string> GtkBackend::focus_window_with(const std::string& label,
                                                               const FocusProof& proof) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    auto* toplevel = GTK_WINDOW((*window)->toplevel);
    if (!proof.activation_token.empty()) {
        // Set before the present below, which makes the focus request. On Wayland the display's
        // startup id is the xdg-activation token that request hands to the compositor; on X11
        // GTK completes the startup notification and takes a "_TIME<n>" part as the user time.
        const char* token = proof.activation_token.c_str();
#ifdef GDK_WINDOWING_WAYLAND
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(toplevel));
        if (GDK_IS_WAYLAND_DISPLAY(display)) {
            gdk_wayland_display_set_startup_notification_id(display, token);
        } else {
            gtk_window_set_startup_id(toplevel, token);
        }
#else
        gtk_window_set_startup_id(toplevel, token);
#endif
    }
    gtk_window_present_with_time(toplevel, focus_time(toplevel, proof));
    return {};
}

std::expected<void, std::string> GtkBackend::minimize_window(const std::string& label) {
    assert(on_interface_thread());
    auto window = require(label);
    if (!window) return std::unexpected(window.error());
    gtk_window_iconify(GTK_WINDOW((*window)->toplevel));
    return {};
}

std::expected<void, std::string> GtkBackend::close_window(const std::string& label) {
    assert(on_interface_thread());
    if (find(label) == nullptr) return std::unexpected(no_window_text(label));
    if (!close_goes_ahead(label)) return {};
    // The handler may have closed it already.
    if (auto* window = find(label)) destroy_window(*window);
    return {};
}

std::vector<std::string> GtkBackend::window_labels() {
    assert(on_interface_thread());
    std::vector<std::string> labels;
    labels.reserve(windows_.size());
    for (const auto& window : windows_) labels.push_back(window->label);
    return labels;
}

bool GtkBackend::close_goes_ahead(const std::string& label) {
    WindowEvent event{label, WindowEvent::Kind::close_requested};
    if (window_event_handler_) {
        try {
            window_event_handler_(app_, event);
        } catch (...) {
            // Meant: a failing handler leaves the close to the shell's default.
            return true;
        }
    }
    return !event.close_prevented;
}

void GtkBackend::destroy_window(WebWindow& window) {
    GtkWidget* toplevel = window.toplevel;
    g_object_ref(toplevel);
    forget(toplevel);
    // Destroyed on the next turn of the loop: the close may come from inside one of the web
    // view's own signals, which must not see its view disappear under it.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(data));
            return G_SOURCE_REMOVE;
        },
        toplevel, g_object_unref);
}

void GtkBackend::forget(GtkWidget* toplevel) {
    auto found = std::find_if(windows_.begin(), windows_.end(),
                              [&](const auto& window) { return window->toplevel == toplevel; });
    if (found == windows_.end()) return;
    std::unique_ptr<WebWindow> window = std::move(*found);
    windows_.erase(found);
    g_signal_handlers_disconnect_by_data(window->toplevel, window.get());
    g_signal_handlers_disconnect_by_data(window->view, window.get());
    g_signal_handlers_disconnect_by_data(window->content.get(), window.get());
    events_.forget_window(window->label);
    WindowEvent event{window->label, WindowEvent::Kind::destroyed};
    if (window_event_handler_) {
        try {
            window_event_handler_(app_, event);
        } catch (...) {
            // Meant: nothing depends on the handler's view of a destroyed window.
        }
    }
}

WebKitUserContentManager* GtkBackend::make_content_manager(WebWindow& window) {
    window.content = common::ObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    auto* content = window.content.get();
    nlohmann::json config{{"label", window.label},
                          {"channel", bridge_channel},
                          {"deliver", std::string(event_delivery_function)},
                          {"held", std::string(held_state_function)}};
    const std::string bridge =
        std::string(bridge_script()) + "(" + json::to_json_text(config) + ");\n";
    const std::string pattern = embedded_origin() + "/*";
    const char* allowed[] = {pattern.c_str(), nullptr};
    auto add_script = [&](const std::string& source) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    };
    add_script(bridge);
    if (options_.intercept_links) add_script(std::string(link_interception_script()));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_channel,
                                                                           nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), &window);
    return content;
}

WebKitWebView* GtkBackend::make_web_view(WebWindow& window, const WindowDefinition& definition) {
    auto* content = make_content_manager(window);
    auto settings = common::ObjectPtr<WebKitSettings>(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(),
                                                definition.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings.get(), !definition.javascript_disabled);
    // The pages are plain forms and lists: drawing them without GPU compositing halves the idle
    // memory of the process tree and shortens the start to first paint (see bench/start_memory.sh).
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager", content,
        "settings", settings.get(), "is-ephemeral", definition.incognito ? TRUE : FALSE,
        "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
    g_signal_connect(view, "close", G_CALLBACK(on_web_view_close), &window);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &window);
    return view;
}

GtkWidget* GtkBackend::make_toplevel(WebWindow& window, const WindowDefinition& definition) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* toplevel = GTK_WINDOW(widget);
    const int width = static_cast<int>(std::lround(definition.width));
    const int height = static_cast<int>(std::lround(definition.height));
    gtk_window_set_title(toplevel, definition.title.c_str());
    gtk_window_set_default_size(toplevel, width, height);
    // A window that cannot be resized takes its size from its content, so the view asks for it.
    if (!definition.resizable) gtk_widget_set_size_request(GTK_WIDGET(window.view), width, height);
    // Position and resizability must be set before the first show.
    gtk_window_set_resizable(toplevel, definition.resizable);
    if (definition.center) gtk_window_set_position(toplevel, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(toplevel, definition.decorations);
    gtk_window_set_deletable(toplevel, definition.closable);
    gtk_window_set_keep_above(toplevel, definition.always_on_top);
    gtk_window_set_skip_taskbar_hint(toplevel, definition.skip_taskbar);
    gtk_window_set_focus_on_map(toplevel, definition.focus);
    if (icon_) gtk_window_set_icon(toplevel, icon_.get());
    if (definition.maximized) gtk_window_maximize(toplevel);
    if (definition.fullscreen) gtk_window_fullscreen(toplevel);
    gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(window.view));
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete_event), &window);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &window);
    return widget;
}

std::expected<void, std::string> GtkBackend::create_window(const WindowDefinition& definition) {
    assert(on_interface_thread());
    if (find(definition.label) != nullptr) {
        return std::unexpected("a window with the label `" + definition.label + "` already exists");
    }
    auto address = start_address(definition.url);
    if (!address) return std::unexpected(address.error());

    auto window = std::make_unique<WebWindow>();
    window->shell = this;
    window->label = definition.label;
    window->view = make_web_view(*window, definition);
    window->toplevel = make_toplevel(*window, definition);
    window->page_lifetime =
        std::make_unique<PageLifetime>(window->toplevel, window->view, window->label, *address);
    window->place_keeper = std::make_unique<PlaceKeeper>(window->toplevel);

    webkit_web_view_load_uri(window->view, address->c_str());
    gtk_widget_show(GTK_WIDGET(window->view));
    auto* created = window.get();
    windows_.push_back(std::move(window));
    if (definition.visible) {
        gtk_widget_show(created->toplevel);
        if (definition.focus) gtk_window_present(GTK_WINDOW(created->toplevel));
    }
    return {};
}

gboolean GtkBackend::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<WebWindow*>(data);
    // FALSE lets GTK destroy the window; TRUE keeps it as it is.
    return window->shell->close_goes_ahead(window->label) ? FALSE : TRUE;
}

void GtkBackend::on_destroy(GtkWidget* widget, gpointer data) {
    static_cast<WebWindow*>(data)->shell->forget(widget);
}

void GtkBackend::on_web_view_close(WebKitWebView*, gpointer data) {
    auto* window = static_cast<WebWindow*>(data);
    auto* shell = window->shell;
    const std::string label = window->label;
    // A page closing its own window is a close request like any other.
    if (!shell->close_goes_ahead(label)) return;
    if (auto* still = shell->find(label)) shell->destroy_window(*still);
}

gboolean GtkBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    const bool user_requested = new_window || webkit_navigation_action_is_user_gesture(navigation);
    switch (judge_navigation(uri != nullptr ? uri : "", user_requested)) {
        case NavigationVerdict::load:
            // The program opens no window for a page's request; its own windows come from commands.
            if (new_window) {
                webkit_policy_decision_ignore(decision);
            } else {
                webkit_policy_decision_use(decision);
            }
            break;
        case NavigationVerdict::open_externally:
            webkit_policy_decision_ignore(decision);
            // Meant: a browser that cannot be started changes nothing in the program.
            (void)open_in_default_browser(uri);
            break;
        case NavigationVerdict::refuse:
            webkit_policy_decision_ignore(decision);
            break;
    }
    return TRUE;
}

void GtkBackend::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has no subscriptions yet; the old one's handlers are gone with it.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* window = static_cast<WebWindow*>(data);
    window->shell->events_.forget_window(window->label);
}

gboolean GtkBackend::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<WebWindow*>(data);
    auto call = read_page_message(message);
    auto target = make_page_reply(reply, message, call ? call->name : std::string("(unreadable)"));
    if (!call) {
        target->settle(false, call.error());
        return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(window->view);
    CallSource source{window->label, uri != nullptr ? uri : ""};
    // `window` may be gone once this returns: a page can close its own window.
    window->shell->router_->route(source, std::move(*call), target);
    return TRUE;
}

void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer data) {
    auto* shell = static_cast<GtkBackend*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->identity_.name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(shell->version_.major),
                                        static_cast<guint64>(shell->version_.minor),
                                        static_cast<guint64>(shell->version_.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), shell);
}

WebKitWebView* GtkBackend::on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    // The driver's session takes over the web view of the first configured window.
    auto* shell = static_cast<GtkBackend*>(data);
    return shell->windows_.empty() ? nullptr : shell->windows_.front()->view;
}

}  // namespace velmor::shell::gtk
