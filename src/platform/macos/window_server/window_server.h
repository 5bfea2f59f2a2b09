#pragma once
// Where the system delivers pointer input to windows: the pointer moves to a point, a button goes
// down or up, the wheel turns, the pressure changes. The window server records the pointer's
// location and buttons, tells the content views whose tracking rectangles the pointer entered or
// left, and queues the event for the application, aimed at the window under the pointer (or, while
// a button is held, at the window that took the press). The application's sendEvent: hands it to
// that window's sendEvent:, which passes it to the content view.

#include "platform/macos/appkit/ns_event.h"

namespace macos {

// `event.locationInWindow` holds the pointer's point in AppKit screen coordinates (origin at the
// main display's bottom-left corner, y upwards); its windowNumber is filled in here. Main thread.
// Answers the number of the window the event went to, 0 when it went to none.
NSInteger post_mouse_event(NSEvent event);

}  // namespace macos
