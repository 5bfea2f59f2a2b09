#pragma once
// Test hooks for exclusive display use. Production code never includes this header.

#include <optional>

#include "platform/macos/display_capture.h"

namespace macos::testing {

bool is_captured(CGDirectDisplayID display);
// The mode a display was switched to (width, height, refresh rate); none while it shows the
// user's mode.
struct ModeSeen {
    std::size_t width = 0, height = 0;
    double refresh_rate = 0;
};
std::optional<ModeSeen> switched_mode(CGDirectDisplayID display);
// Fade reservations taken and not yet released.
int open_fade_reservations();
// Back to no capture, no switched mode and no reservation.
void reset_display_capture();

}  // namespace macos::testing
