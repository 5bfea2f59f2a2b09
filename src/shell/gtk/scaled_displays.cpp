#include "shell/gtk/scaled_displays.h"

#include <gdk/gdkx.h>
#include <cmath>
#include <map>

#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

// The scale GTK draws the default display's windows at: its root window's.
int default_scale(GdkDisplay* display) {
    return gdk_window_get_scale_factor(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
}

}  // namespace

int whole_scale(double backing_scale_factor) {
    constexpr int kLargest = 16;
    if (!(backing_scale_factor >= 1)) return 1;  // below 1, or not a number
    if (backing_scale_factor >= kLargest) return kLargest;
    return static_cast<int>(std::lround(backing_scale_factor));
}

GdkDisplay* display_for_scale(int scale) {
    // Never destroyed: GTK's thread goes on past the end of main.
    static auto& opened = *new std::map<int, GdkDisplay*>();
    GdkDisplay* fallback = gdk_display_get_default();
    if (!fallback || !GDK_IS_X11_DISPLAY(fallback)) return nullptr;
    if (auto it = opened.find(scale); it != opened.end()) return it->second;
    GdkDisplay* display =
        default_scale(fallback) == scale ? fallback : gdk_display_open(gdk_display_get_name(fallback));
    if (!display) {
        support::log::warn(kTarget, "No display connection for a scale; pages there keep the default scale",
                           {{"scale", scale}});
    } else if (display != fallback) {
        gdk_x11_display_set_window_scale(display, scale);
    }
    opened.emplace(scale, display);
    return display;
}

DefaultDisplayScope::DefaultDisplayScope(GdkDisplay* display) {
    if (!display) return;
    GdkDisplayManager* manager = gdk_display_manager_get();
    previous_ = gdk_display_manager_get_default_display(manager);
    if (previous_ == display) {
        previous_ = nullptr;
        return;
    }
    gdk_display_manager_set_default_display(manager, display);
}

DefaultDisplayScope::~DefaultDisplayScope() {
    if (previous_) gdk_display_manager_set_default_display(gdk_display_manager_get(), previous_);
}

}  // namespace shell::web_engine
