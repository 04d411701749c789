// Ending the web process of a hidden page that holds nothing, and bringing back a page whose web
// process ended. A hidden window's page otherwise keeps its whole web process (script heap,
// layout, images) all day.
#include "shell/gtk/page_lifetime.hpp"

#include <cstdio>

#include "shell/embedded_origin.hpp"

namespace velmor::shell::gtk {

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it went over its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            break;
    }
    return "it was ended";
}

}  // namespace

PageLifetime::PageLifetime(GtkWidget* toplevel, WebKitWebView* view, std::string label,
                           std::string start_address)
    : toplevel_(toplevel),
      view_(view),
      label_(std::move(label)),
      start_address_(std::move(start_address)) {
    g_signal_connect(toplevel_, "hide", G_CALLBACK(on_hide), this);
    g_signal_connect(toplevel_, "show", G_CALLBACK(on_show), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
}

PageLifetime::~PageLifetime() {
    stop_waiting();
    g_signal_handlers_disconnect_by_data(toplevel_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void PageLifetime::stop_waiting() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    // The answer's callback sees the cancellation and leaves this object alone.
    if (question_) g_cancellable_cancel(question_.get());
    question_.reset();
}

std::string PageLifetime::address_to_come_back_to() const {
    const char* uri = webkit_web_view_get_uri(view_);
    // The program's own pages keep their screen in the path, so their address brings it back.
    if (uri != nullptr && is_embedded_origin(uri)) return uri;
    return start_address_;
}

void PageLifetime::on_hide(GtkWidget*, gpointer data) {
    auto* self = static_cast<PageLifetime*>(data);
    self->stop_waiting();
    if (self->address_to_load_) return;
    self->timer_ = g_timeout_add(hidden_page_grace_ms, on_grace_over, self);
}

void PageLifetime::on_show(GtkWidget*, gpointer data) {
    auto* self = static_cast<PageLifetime*>(data);
    self->stop_waiting();
    if (self->address_to_load_) self->bring_back();
}

gboolean PageLifetime::on_grace_over(gpointer data) {
    auto* self = static_cast<PageLifetime*>(data);
    self->timer_ = 0;
    if (gtk_widget_get_visible(self->toplevel_) || self->address_to_load_) return G_SOURCE_REMOVE;
    // A driver's session ends with its page's process: a driven page is kept.
    if (webkit_web_view_is_controlled_by_automation(self->view_)) return G_SOURCE_REMOVE;
    const char* uri = webkit_web_view_get_uri(self->view_);
    // Only the program's own pages are ended: they can be loaded again as they were.
    if (uri == nullptr || !is_embedded_origin(uri)) return G_SOURCE_REMOVE;
    self->question_ = common::ObjectPtr<GCancellable>(g_cancellable_new());
    const std::string question = std::string(held_state_function) + "()";
    webkit_web_view_evaluate_javascript(self->view_, question.c_str(),
                                        static_cast<gssize>(question.size()), nullptr, nullptr,
                                        self->question_.get(), on_held_state, self);
    return G_SOURCE_REMOVE;
}

void PageLifetime::on_held_state(GObject* source, GAsyncResult* result, gpointer data) {
    GError* raw_error = nullptr;
    auto* answer =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error);
    const common::ObjectPtr<JSCValue> value(answer);
    const common::ErrorPtr error(raw_error);
    // Cancelled: the window was shown again, or this object is gone.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<PageLifetime*>(data);
    self->question_.reset();
    // Only a plain "nothing" lets the page go: a page that cannot say is kept as it is.
    const bool holds_nothing =
        value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get());
    if (!holds_nothing || gtk_widget_get_visible(self->toplevel_) || self->address_to_load_) {
        return;
    }
    self->end_page();
}

void PageLifetime::end_page() {
    address_to_load_ = address_to_come_back_to();
    died_ = false;
    webkit_web_view_terminate_web_process(view_);
}

void PageLifetime::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer data) {
    // The program's own end of a hidden page: it comes back at the next show.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* self = static_cast<PageLifetime*>(data);
    self->stop_waiting();
    const bool shown = gtk_widget_get_visible(self->toplevel_) != 0;
    say("the web process of the window \"" + self->label_ + "\" ended (" +
        termination_text(reason) + "): its page is loaded again" +
        (shown ? "" : " when the window is shown"));
    self->address_to_load_ = self->address_to_come_back_to();
    self->died_ = true;
    if (shown) self->bring_back();
}

void PageLifetime::bring_back() {
    if (!address_to_load_) return;
    if (died_ && !budget_.take(ReloadBudget::Clock::now())) {
        if (!said_refused_) {
            say("the page of the window \"" + label_ + "\" was loaded again " +
                std::to_string(budget_.reloads()) +
                " times within a minute and died each time: it is not loaded again until the "
                "window is shown after that minute");
            said_refused_ = true;
        }
        return;
    }
    const std::string address = std::move(*address_to_load_);
    address_to_load_.reset();
    died_ = false;
    said_refused_ = false;
    webkit_web_view_load_uri(view_, address.c_str());
}

}  // namespace velmor::shell::gtk
