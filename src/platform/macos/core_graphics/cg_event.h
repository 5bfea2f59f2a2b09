#pragma once
// CoreGraphics events: reference-counted values with a type, a location in the global display
// space (points, origin at the main display's top-left, y down), a mouse button, a timestamp and
// integer fields. Posting one hands it to the desktop's event stream (event_tap.h).

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/core_graphics/geometry.h"

namespace macos {

enum CGEventType : std::uint32_t {
    kCGEventNull = 0,
    kCGEventLeftMouseDown = 1,
    kCGEventLeftMouseUp = 2,
    kCGEventRightMouseDown = 3,
    kCGEventRightMouseUp = 4,
    kCGEventMouseMoved = 5,
    kCGEventLeftMouseDragged = 6,
    kCGEventRightMouseDragged = 7,
    kCGEventKeyDown = 10,
    kCGEventKeyUp = 11,
    kCGEventFlagsChanged = 12,
    kCGEventScrollWheel = 22,
    kCGEventTabletPointer = 23,
    kCGEventTabletProximity = 24,
    kCGEventOtherMouseDown = 25,
    kCGEventOtherMouseUp = 26,
    kCGEventOtherMouseDragged = 27,
    kCGEventTapDisabledByTimeout = 0xFFFFFFFE,
    kCGEventTapDisabledByUserInput = 0xFFFFFFFF,
};

enum CGMouseButton : std::uint32_t {
    kCGMouseButtonLeft = 0,
    kCGMouseButtonRight = 1,
    kCGMouseButtonCenter = 2,
};

enum CGEventField : std::uint32_t {
    kCGMouseEventClickState = 1,
    kCGMouseEventButtonNumber = 3,
    // A value the event's poster chose; the product's components stamp their own events here.
    kCGEventSourceUserData = 42,
};

using CGEventTimestamp = std::uint64_t;  // nanoseconds

class CGEvent final : public CFObject {
public:
    CGEventType type = kCGEventNull;
    CGPoint location;
    CGEventTimestamp timestamp = 0;

    std::int64_t field(CGEventField f) const;
    void set_field(CGEventField f, std::int64_t value);

private:
    mutable std::mutex mutex_;
    std::map<CGEventField, std::int64_t> fields_;
};
using CGEventRef = CGEvent*;

// A new mouse event with one reference; the button matters for the "other" kinds.
CGEventRef CGEventCreateMouseEvent(const void* source, CGEventType type, CGPoint location, CGMouseButton button);
CGEventType CGEventGetType(CGEventRef event);
CGPoint CGEventGetLocation(CGEventRef event);
CGEventTimestamp CGEventGetTimestamp(CGEventRef event);
std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value);

}  // namespace macos
