#pragma once
// Test hooks for the displays, screens and windows of the stand-in. Production code never
// includes this header.

#include <optional>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/desktop/display_control.h"

namespace macos::testing {

using internal::DisplaySpec;

using internal::add_display;
using internal::default_display;
using internal::remove_display;
using internal::reset_displays;
using internal::set_display_list_error;
using internal::set_displays;

using internal::center_calls;
using internal::closed_on_thread;
using internal::fail_next_fullscreen_entry;
using internal::is_closed;
using internal::window_drags;

// The event the last system window drag of the window was started with; none when it was asked
// for without one, or never.
std::optional<NSEvent> last_window_drag_event(const NSWindow& window);

}  // namespace macos::testing
