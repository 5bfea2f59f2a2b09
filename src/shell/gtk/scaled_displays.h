#pragma once
// GTK 3 draws every window of one display connection at that display's one scale, a whole
// number. A web view's device pixel ratio is the scale of the display its toplevel sits on, so
// the engine keeps one connection to the X server for each scale its windows are shown at, and
// moves a toplevel to the connection of its window's backing scale factor. GTK thread only.

#include <gtk/gtk.h>

namespace shell::web_engine {

// The whole-number scale that GTK can draw at for a backing scale factor: the nearest one, from
// 1 to 16.
int whole_scale(double backing_scale_factor);

// The display connection whose windows are drawn at this scale: the default one when it has
// that scale, else one opened for it and kept. Null when none can be had (not X11, or the
// server refuses another connection); the caller then stays on the default one.
GdkDisplay* display_for_scale(int scale);

// Makes a display GTK's default while it lives: a toplevel that has no parent window is made on
// the default display's root window, so one realized meanwhile goes on this display. Null does
// nothing.
class DefaultDisplayScope {
public:
    explicit DefaultDisplayScope(GdkDisplay* display);
    ~DefaultDisplayScope();
    DefaultDisplayScope(const DefaultDisplayScope&) = delete;
    DefaultDisplayScope& operator=(const DefaultDisplayScope&) = delete;

private:
    GdkDisplay* previous_ = nullptr;
};

}  // namespace shell::web_engine
