// A window's page through hides, shows and the end of its web process. While the window is
// hidden and its page holds nothing that a reload would lose, the page's web process is ended to
// give back its memory. A page whose process ends for any other reason (a crash, the memory
// limit, a kill) is loaded again: at once while the window is shown, at the next show while it is
// hidden. Either way the page comes back at the address it had, which holds its screen.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/glib_ptr.hpp"
#include "shell/reload_budget.hpp"

namespace velmor::shell::gtk {

// How long a window stays hidden before its page is ended: closing to the tray and coming back
// at once keeps the page as it is.
inline constexpr unsigned hidden_page_grace_ms = 5000;

// The page's answer to "would a reload lose what the user left?": the bridge defines a function
// of this name, which asks the interface (typed text, an open dialog, a search, a scroll position).
inline constexpr std::string_view held_state_function = "__bridgeHoldsState";

// Interface thread only. Follows `toplevel`, whose web view is `view`; both must outlive it.
// `label` names the window in what is written to standard error; `start_address` is loaded when
// the page to bring back has no address of the program's own.
class PageLifetime {
  public:
    PageLifetime(GtkWidget* toplevel, WebKitWebView* view, std::string label,
                 std::string start_address);
    ~PageLifetime();
    PageLifetime(const PageLifetime&) = delete;
    PageLifetime& operator=(const PageLifetime&) = delete;

  private:
    static void on_hide(GtkWidget* widget, gpointer data);
    static void on_show(GtkWidget* widget, gpointer data);
    static gboolean on_grace_over(gpointer data);
    static void on_held_state(GObject* source, GAsyncResult* result, gpointer data);
    static void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                      gpointer data);

    void stop_waiting();
    void end_page();
    // The address to load the page again at: its own, else the window's start address.
    std::string address_to_come_back_to() const;
    // Loads the page that ended or died, when the reload budget allows a page that died.
    void bring_back();

    GtkWidget* toplevel_;
    WebKitWebView* view_;
    std::string label_;
    std::string start_address_;
    unsigned timer_ = 0;
    // The question put to the page before it is ended, while it waits for the answer.
    common::ObjectPtr<GCancellable> question_;
    // The address of a page whose process is gone, to load when the window is shown.
    std::optional<std::string> address_to_load_;
    // Whether that page died: only those count against the budget.
    bool died_ = false;
    // Set when the budget refused a reload, so that it is said once.
    bool said_refused_ = false;
    ReloadBudget budget_;
};

}  // namespace velmor::shell::gtk
