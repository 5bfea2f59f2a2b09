#pragma once
// NSEvent values: what the window server (or a test) hands to the application.

#include <cstdint>
#include <string>

#include "platform/macos/core_graphics/geometry.h"

#include <optional>

namespace macos {

using NSInteger = long;
using NSUInteger = unsigned long;
using NSTimeInterval = double;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeAppKitDefined = 13,
    NSEventTypeSystemDefined = 14,
    NSEventTypeApplicationDefined = 15,
    NSEventTypePeriodic = 16,
    NSEventTypeCursorUpdate = 17,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27,
    NSEventTypePressure = 34,
};

enum NSEventModifierFlags : NSUInteger {
    NSEventModifierFlagCapsLock = 1UL << 16,
    NSEventModifierFlagShift = 1UL << 17,
    NSEventModifierFlagControl = 1UL << 18,
    NSEventModifierFlagOption = 1UL << 19,
    NSEventModifierFlagCommand = 1UL << 20,
    NSEventModifierFlagNumericPad = 1UL << 21,
    NSEventModifierFlagHelp = 1UL << 22,
    NSEventModifierFlagFunction = 1UL << 23,
};

enum NSEventPhase : NSUInteger {
    NSEventPhaseNone = 0,
    NSEventPhaseBegan = 1,
    NSEventPhaseStationary = 2,
    NSEventPhaseChanged = 4,
    NSEventPhaseEnded = 8,
    NSEventPhaseCancelled = 16,
    NSEventPhaseMayBegin = 32,
};

// One event; fields carry the names of the properties AppKit reads them through.
struct NSEvent {
    NSEventType type = NSEventTypeApplicationDefined;
    NSPoint locationInWindow;
    NSUInteger modifierFlags = 0;
    NSTimeInterval timestamp = 0;
    NSInteger windowNumber = 0;
    short subtype = 0;
    NSInteger data1 = 0;
    NSInteger data2 = 0;
    // Mouse
    double deltaX = 0;
    double deltaY = 0;
    NSInteger buttonNumber = 0;
    NSInteger clickCount = 0;
    float pressure = 0;
    NSInteger stage = 0;
    NSInteger trackingNumber = 0;  // entered and exited: the tag of the tracking rectangle
    // Scrolling
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    NSEventPhase phase = NSEventPhaseNone;
    NSEventPhase momentumPhase = NSEventPhaseNone;
    // Keyboard
    unsigned short keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    bool isARepeat = false;

    // Where the pointer is now, in AppKit screen coordinates (origin at the main display's
    // bottom-left corner, y upwards).
    static NSPoint mouseLocation();
    // The buttons held now: bit 0 left, bit 1 right, bit n other button n.
    static NSUInteger pressedMouseButtons();
    static NSEvent mouseEventWithType(NSEventType type, NSPoint location, NSUInteger modifierFlags,
                                      NSTimeInterval timestamp, NSInteger windowNumber, const void* context,
                                      NSInteger eventNumber, NSInteger clickCount, float pressure);
    static NSEvent otherEventWithType(NSEventType type, NSPoint location, NSUInteger modifierFlags,
                                      NSTimeInterval timestamp, NSInteger windowNumber, const void* context,
                                      short subtype, NSInteger data1, NSInteger data2);

    // The AppKit event for a CoreGraphics event (cg_event.h); none for a missing event or a tap
    // notice. Screen location: points, origin at the main display's bottom-left, y up.
    static std::optional<NSEvent> eventWithCGEvent(class CGEvent* event);
};

}  // namespace macos
