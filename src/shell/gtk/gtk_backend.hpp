// The GTK backend of the shell: the web context, every window with its web view and its own
// content manager, page calls through the bridge, events to the pages and the exit request.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/glib_ptr.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/call_router.hpp"
#include "shell/context.hpp"
#include "shell/event_bus.hpp"

namespace velmor::shell::gtk {

struct BackendOptions {
    // Started by a WebDriver: every web view is created controlled by automation.
    bool automation = false;
    // Add the link-interception script to every page.
    bool intercept_links = false;
};

class GtkBackend final : public Backend {
  public:
    // Interface thread (the process's main thread), after GTK is initialised.
    GtkBackend(std::shared_ptr<AppCore> core, const ShellContext& context,
               Registrations& registrations, BackendOptions options);
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    void post_to_interface(std::function<void()> work) override;
    void emit_to_all(const std::string& event, const nlohmann::json& payload) override;
    void request_exit(int code) override;

    bool has_window(const std::string& label) override;
    std::expected<void, std::string> show_window(const std::string& label) override;
    std::expected<void, std::string> hide_window(const std::string& label) override;
    std::expected<void, std::string> unminimize_window(const std::string& label) override;
    std::expected<void, std::string> focus_window(const std::string& label) override;
    std::expected<void, std::string> close_window(const std::string& label) override;
    std::expected<void, std::string> focus_window_with(const std::string& label,
                                                       const FocusProof& proof) override;
    std::expected<void, std::string> minimize_window(const std::string& label) override;
    std::vector<std::string> window_labels() override;
    std::expected<void, std::string> create_window(const WindowDefinition& definition) override;

    // Interface thread only. The exit code asked for; none while nobody asked.
    std::optional<int> requested_exit_code() const { return exit_code_; }
    // Interface thread only. Ends the event loop with `code`.
    void quit_loop(int code);

  private:
    struct WebWindow;

    bool on_interface_thread() const { return std::this_thread::get_id() == interface_thread_; }
    WebWindow* find(const std::string& label) const;
    std::expected<WebWindow*, std::string> require(const std::string& label) const;
    // Runs the window-event handler; true when the close goes ahead.
    bool close_goes_ahead(const std::string& label);
    void destroy_window(WebWindow& window);
    void forget(GtkWidget* toplevel);
    WebKitUserContentManager* make_content_manager(WebWindow& window);
    // The window's web view with its own content manager and settings, not yet loading.
    WebKitWebView* make_web_view(WebWindow& window, const WindowDefinition& definition);
    // The toplevel around the window's web view, set up as far as it must be before its first
    // show, and not shown.
    GtkWidget* make_toplevel(WebWindow& window, const WindowDefinition& definition);
    void deliver_event(const std::string& event, const nlohmann::json& payload);

    static gboolean on_delete_event(GtkWidget* widget, GdkEvent* event, gpointer data);
    static void on_destroy(GtkWidget* widget, gpointer data);
    static void on_web_view_close(WebKitWebView* view, gpointer data);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer data);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session,
                                                        gpointer data);

    AppHandle app_;
    std::thread::id interface_thread_;
    BackendOptions options_;
    AppIdentity identity_;
    SemanticVersion version_;
    WindowEventHandler window_event_handler_;
    EventBus events_;
    std::unique_ptr<CallRouter> router_;
    common::ObjectPtr<WebKitWebContext> web_context_;
    common::ObjectPtr<GdkPixbuf> icon_;
    std::vector<std::unique_ptr<WebWindow>> windows_;  // in the order they were created
    std::optional<int> exit_code_;
};

}  // namespace velmor::shell::gtk
