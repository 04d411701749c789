// Bringing a hidden window back as it was left (X11): at its place and size, and a maximised or
// full-screen window in that state, which it leaves for the place and size it had before. On
// Wayland the compositor places windows, and nothing is kept.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace velmor::shell::gtk {

// Where a window is on screen: the upper-left corner of its frame, as GTK's default gravity
// reads it and as `gtk_window_move` takes it back, and the size of the window inside the frame,
// as `gtk_window_resize` takes it and as its X window has it (with any shadows GTK draws).
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int surface_width = 0;
    int surface_height = 0;
};

// Interface thread only. Follows the normal place of `toplevel` (neither maximised, full screen
// nor tiled) while it is on screen, and hides it; `toplevel` must outlive it. Nothing is kept
// across runs.
class PlaceKeeper {
  public:
    explicit PlaceKeeper(GtkWidget* toplevel);
    ~PlaceKeeper();
    PlaceKeeper(const PlaceKeeper&) = delete;
    PlaceKeeper& operator=(const PlaceKeeper&) = delete;

    // Hides the window and sets up its next show to bring it back as it is now.
    void hide();

  private:
    // How the window comes back on its next show.
    struct Return {
        std::optional<WindowPlace> place;  // none: where GTK and the window manager put it
        GdkWindowState states{};           // maximised, full screen: asked for once on screen
    };

    // A configure event or a change of state.
    static gboolean on_change(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_settled(gpointer data);
    void follow();
    Return return_for(GdkWindowState state) const;

    GtkWidget* toplevel_;
    bool keeps_ = false;      // on X11 only
    bool on_screen_ = false;  // from the window manager's map of the window to the next hide
    unsigned settle_ = 0;     // the timer that waits for the window to rest
    // Where the window last rested while normal.
    std::optional<WindowPlace> normal_;
    // Set from the hide until the window is on screen again.
    std::optional<Return> return_;
};

}  // namespace velmor::shell::gtk
