// Ending the web process of a page nobody can see and bringing the page back on show. A hidden
// window's page otherwise keeps its whole web process (script heap, layout, images) all day.
#include "shell/gtk/hidden_memory.hpp"

#include "shell/embedded_origin.hpp"

namespace velmor::shell::gtk {

HiddenMemory::HiddenMemory(GtkWidget* toplevel, WebKitWebView* view)
    : toplevel_(toplevel), view_(view) {
    g_signal_connect(toplevel_, "hide", G_CALLBACK(on_hide), this);
    g_signal_connect(toplevel_, "show", G_CALLBACK(on_show), this);
}

HiddenMemory::~HiddenMemory() {
    stop_timer();
    g_signal_handlers_disconnect_by_data(toplevel_, this);
}

void HiddenMemory::stop_timer() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
}

void HiddenMemory::on_hide(GtkWidget*, gpointer data) {
    auto* self = static_cast<HiddenMemory*>(data);
    self->stop_timer();
    self->timer_ = g_timeout_add(hidden_page_grace_ms, on_grace_over, self);
}

void HiddenMemory::on_show(GtkWidget*, gpointer data) {
    auto* self = static_cast<HiddenMemory*>(data);
    self->stop_timer();
    if (!self->ended_page_) return;
    // The same address brings back the same screen: the pages keep their route in the path.
    const std::string address = std::move(*self->ended_page_);
    self->ended_page_.reset();
    webkit_web_view_load_uri(self->view_, address.c_str());
}

gboolean HiddenMemory::on_grace_over(gpointer data) {
    auto* self = static_cast<HiddenMemory*>(data);
    self->timer_ = 0;
    if (gtk_widget_get_visible(self->toplevel_)) return G_SOURCE_REMOVE;
    // A driver's session ends with its page's process, as after a crash: a driven page is kept.
    if (webkit_web_view_is_controlled_by_automation(self->view_)) return G_SOURCE_REMOVE;
    const char* uri = webkit_web_view_get_uri(self->view_);
    // Only the program's own pages are ended: they can be loaded again as they were.
    if (uri == nullptr || !is_embedded_origin(uri) || self->ended_page_) return G_SOURCE_REMOVE;
    self->ended_page_ = uri;
    webkit_web_view_terminate_web_process(self->view_);
    return G_SOURCE_REMOVE;
}

}  // namespace velmor::shell::gtk
