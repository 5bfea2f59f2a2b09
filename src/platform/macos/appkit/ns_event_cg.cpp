#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/core_graphics/cg_event.h"
#include "platform/macos/core_graphics/display.h"

namespace macos {

std::optional<NSEvent> NSEvent::eventWithCGEvent(CGEvent* event) {
    if (!event) return std::nullopt;
    const CGEventType type = CGEventGetType(event);
    if (type == kCGEventNull || type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput)
        return std::nullopt;
    NSEvent e;
    e.type = static_cast<NSEventType>(type);
    // Without a window the location is on the screen, whose y axis points up from the bottom of
    // the main display.
    const CGPoint p = CGEventGetLocation(event);
    const double main_height = CGDisplayBounds(CGMainDisplayID()).size.height;
    e.locationInWindow = NSPoint{p.x, main_height - p.y};
    e.timestamp = static_cast<NSTimeInterval>(CGEventGetTimestamp(event)) / 1e9;
    e.windowNumber = 0;
    e.buttonNumber = static_cast<NSInteger>(CGEventGetIntegerValueField(event, kCGMouseEventButtonNumber));
    e.clickCount = static_cast<NSInteger>(CGEventGetIntegerValueField(event, kCGMouseEventClickState));
    return e;
}

}  // namespace macos
