#pragma once
// Test hooks for exclusive display use. Production code never includes this header.

#include "platform/macos/desktop/display_capture_control.h"

namespace macos::testing {

using internal::is_captured;
using internal::ModeSeen;
using internal::open_fade_reservations;
using internal::reset_display_capture;
using internal::switched_mode;

}  // namespace macos::testing
