#pragma once
// Controls for exclusive display use. The stand-in's own controls; tests reach them through
// testing_display_capture.h.

#include <optional>
#include "platform/macos/core_graphics/display_capture.h"

namespace macos::internal {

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

}  // namespace macos::internal
