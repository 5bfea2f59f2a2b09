#pragma once
// The stand-in's control of its displays and windows, which the test hooks (testing_windows.h)
// hand to tests; not for use outside src/platform/macos.

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "platform/macos/core_graphics/display.h"

namespace macos {
class NSWindow;
}

namespace macos::internal {

struct DisplaySpec {
    CGDirectDisplayID id = 1;
    CGRect bounds;  // points, global display space (origin at the main display's top-left)
    CGFloat scale = 2;
    std::uint32_t model = 41234;
    bool has_screen = true;                      // false: a display no NSScreen matches
    std::optional<CFUUID> uuid;                  // default: one derived from the id
    std::optional<std::uint64_t> screen_number;  // its screen's "NSScreenNumber"; default: the id
};

// Display 1 at (0, 0), 1440 × 900 points, scale 2.
DisplaySpec default_display();
// Back to the default display alone; clears an injected list error. Posts the notification.
void reset_displays();
// The active displays, main display first. Each call posts the screen-parameters notification.
void set_displays(const std::vector<DisplaySpec>& displays);
void add_display(const DisplaySpec& display);
void remove_display(CGDirectDisplayID id);
// The user rearranges an active display (its bounds' origin, points) or changes its scale
// factor; false when no active display has the id. Posts the notification.
bool move_display(CGDirectDisplayID id, CGPoint origin);
bool set_display_scale(CGDirectDisplayID id, CGFloat scale);
// Makes CGGetActiveDisplayList fail with this error (kCGErrorSuccess: stop failing).
void set_display_list_error(CGError error);

// What a window went through: closed (and on which thread), window drags started, centred.
bool is_closed(const NSWindow& window);
std::thread::id closed_on_thread(const NSWindow& window);
int window_drags(const NSWindow& window);
int center_calls(const NSWindow& window);
// Makes the window's next entry into the system's fullscreen fail (windowDidFailToEnterFullScreen:).
void fail_next_fullscreen_entry(NSWindow& window);

}  // namespace macos::internal
