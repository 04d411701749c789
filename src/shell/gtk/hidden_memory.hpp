// Giving back a hidden window's memory: a while after the window was hidden, its page's web
// process is ended; when the window shows again, the page is loaded anew at the same address.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velmor::shell::gtk {

// How long a window stays hidden before its page is ended: closing to the tray and coming back
// at once keeps the page as it is.
inline constexpr unsigned hidden_page_grace_ms = 5000;

// Interface thread only. Watches the show and hide of `toplevel`, whose web view is `view`; both
// must outlive it. A view controlled by automation keeps its page.
class HiddenMemory {
  public:
    HiddenMemory(GtkWidget* toplevel, WebKitWebView* view);
    ~HiddenMemory();
    HiddenMemory(const HiddenMemory&) = delete;
    HiddenMemory& operator=(const HiddenMemory&) = delete;

  private:
    static void on_hide(GtkWidget* widget, gpointer data);
    static void on_show(GtkWidget* widget, gpointer data);
    static gboolean on_grace_over(gpointer data);
    void stop_timer();

    GtkWidget* toplevel_;
    WebKitWebView* view_;
    unsigned timer_ = 0;
    // The address of the page whose process was ended, to load when the window comes back.
    std::optional<std::string> ended_page_;
};

}  // namespace velmor::shell::gtk
