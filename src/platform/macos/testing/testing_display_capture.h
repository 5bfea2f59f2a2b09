#pragma once
// Test hooks for exclusive display use. Production code never includes this header.

#include "platform/macos/desktop/display_capture_control.h"

namespace macos::testing {

using internal::is_captured;
using internal::ModeSeen;
using internal::open_fade_reservations;
using internal::reset_display_capture;
using internal::switched_mode;

// What CGDisplayCapture, CGDisplaySetDisplayMode and CGAcquireDisplayFadeReservation answer from
// now on (kCGErrorSuccess: they work again); reset_display_capture sets all three back.
void set_display_capture_error(CGError error);
void set_display_mode_error(CGError error);
void set_fade_reservation_error(CGError error);
// CGDisplayFade calls since the last reset_display_capture.
int display_fades();

}  // namespace macos::testing
