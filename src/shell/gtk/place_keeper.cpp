// Keeping a window's place and state across a hide on X11. GTK places a window anew each time it
// maps it, maps one hidden while maximised maximised again (which window managers such as icewm
// and fluxbox then take as the size to un-maximise to) and one hidden while full screen not full
// screen at all. So the window is mapped normal, at its normal place, and asked to be maximised
// or full screen again once it is on screen, as the user's own action asks.
#include "shell/gtk/place_keeper.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace velmor::shell::gtk {

namespace {

// The states the window manager places a window in by itself, and those asked for again.
constexpr auto placed_by_manager =
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;
constexpr auto asked_again = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
// How long a window rests at a place before it counts as the window's normal place: longer than
// the steps of a window manager's action take, shorter than a user's next action.
constexpr guint rest_ms = 150;
// The states in which the window has no place of its own on screen.
constexpr auto placeless = placed_by_manager | GDK_WINDOW_STATE_ICONIFIED;

bool on_x11(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
#else
    (void)widget;
    return false;
#endif
}

GdkWindowState state_of(GtkWidget* widget) {
    GdkWindow* surface = gtk_widget_get_window(widget);
    return surface != nullptr ? gdk_window_get_state(surface) : GDK_WINDOW_STATE_WITHDRAWN;
}

// Interface thread only; `widget` is realized.
WindowPlace place_of(GtkWidget* widget) {
    auto* toplevel = GTK_WINDOW(widget);
    WindowPlace place;
    gtk_window_get_position(toplevel, &place.x, &place.y);
    gtk_window_get_size(toplevel, &place.width, &place.height);
    GdkWindow* surface = gtk_widget_get_window(widget);
    place.surface_width = gdk_window_get_width(surface);
    place.surface_height = gdk_window_get_height(surface);
    return place;
}

}  // namespace

PlaceKeeper::PlaceKeeper(GtkWidget* toplevel) : toplevel_(toplevel), keeps_(on_x11(toplevel)) {
    if (!keeps_) return;
    g_signal_connect(toplevel_, "configure-event", G_CALLBACK(on_change), this);
    g_signal_connect(toplevel_, "window-state-event", G_CALLBACK(on_change), this);
    g_signal_connect(toplevel_, "map-event", G_CALLBACK(on_map), this);
}

PlaceKeeper::~PlaceKeeper() {
    if (settle_ != 0) g_source_remove(settle_);
    g_signal_handlers_disconnect_by_data(toplevel_, this);
}

void PlaceKeeper::hide() {
    // A window shown again and hidden before it reached the screen comes back as set up before.
    if (keeps_ && on_screen_) return_ = return_for(state_of(toplevel_));
    on_screen_ = false;
    gtk_widget_hide(toplevel_);
    if (!return_) return;
    auto* toplevel = GTK_WINDOW(toplevel_);
    // GTK would map the window maximised or full screen itself; it is mapped normal instead. The
    // place is set after the hide, since unmapping drops a place set before; the next map uses it.
    gtk_window_unmaximize(toplevel);
    gtk_window_unfullscreen(toplevel);
    if (!return_->place) return;
    const WindowPlace& place = *return_->place;
    gtk_window_move(toplevel, place.x, place.y);
    gtk_window_resize(toplevel, place.width, place.height);
    // GTK does not ask again for a place it asked for before, and a window manager may have moved
    // the hidden window since (fluxbox leaves a maximised one at the screen's corner): the hidden
    // window is put there too, so the window manager finds it there when it is mapped.
    gdk_window_move_resize(gtk_widget_get_window(toplevel_), place.x, place.y, place.surface_width,
                           place.surface_height);
}

PlaceKeeper::Return PlaceKeeper::return_for(GdkWindowState state) const {
    const WindowPlace now = place_of(toplevel_);
    if ((state & placed_by_manager) == 0) return {now, {}};
    // Tiled: the window manager's place, which GTK cannot ask for again.
    if ((state & asked_again) == 0) return {std::nullopt, {}};
    return {normal_, static_cast<GdkWindowState>(state & asked_again)};
}

gboolean PlaceKeeper::on_change(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<PlaceKeeper*>(data)->follow();
    return FALSE;
}

gboolean PlaceKeeper::on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<PlaceKeeper*>(data);
    self->on_screen_ = true;
    if (!self->return_) return FALSE;
    const GdkWindowState states = self->return_->states;
    self->return_.reset();
    auto* toplevel = GTK_WINDOW(self->toplevel_);
    if ((states & GDK_WINDOW_STATE_MAXIMIZED) != 0) gtk_window_maximize(toplevel);
    if ((states & GDK_WINDOW_STATE_FULLSCREEN) != 0) gtk_window_fullscreen(toplevel);
    return FALSE;
}

void PlaceKeeper::follow() {
    // A window manager resizes a window it maximises in steps and announces the new state in an
    // order of its own (before, between or after the steps, in other turns of the loop): a place
    // counts once the window has rested there a moment, normal, with no events left to handle.
    if (settle_ != 0) g_source_remove(settle_);
    settle_ = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, rest_ms, on_settled, this, nullptr);
}

gboolean PlaceKeeper::on_settled(gpointer data) {
    auto* self = static_cast<PlaceKeeper*>(data);
    self->settle_ = 0;
    if (!self->on_screen_ || (state_of(self->toplevel_) & placeless) != 0) return G_SOURCE_REMOVE;
    self->normal_ = place_of(self->toplevel_);
    return G_SOURCE_REMOVE;
}

}  // namespace velmor::shell::gtk
