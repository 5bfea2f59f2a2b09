#pragma once
// The pointer as the system keeps it: its location, the buttons held, warping it and
// re-associating it with the mouse (CoreGraphics). Any thread.

#include <cstdint>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/core_graphics/cg_event.h"
#include "platform/macos/core_graphics/display.h"

namespace macos {

// Moves the pointer to a point of the global display space (points, origin at the main
// display's top-left corner, y downwards) without an event.
CGError CGWarpMouseCursorPosition(CGPoint point);
// Whether mouse motion moves the pointer again (true) or only produces motion events.
CGError CGAssociateMouseAndMouseCursorPosition(bool connected);

// An event source with its state (0: the combined session state); one reference; null when the
// system cannot make one.
class CGEventSource final : public CFObject {};
using CGEventSourceRef = CGEventSource*;
using CGEventSourceStateID = std::int32_t;
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID state);
// A null event from the source, located at the pointer (global display space, points, y down);
// one reference; null when it cannot be made.
CGEventRef CGEventCreate(CGEventSourceRef source);

namespace pointer_state {
// What the window server records as it delivers pointer events.
void set_location(NSPoint appkit_location);
void set_pressed_buttons(NSUInteger buttons);
}  // namespace pointer_state

}  // namespace macos
