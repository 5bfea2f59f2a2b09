/*
 * Builds event values from the arguments of AppKit's two event constructors; fields that a
 * constructor does not take keep their defaults.
 */
#include "platform/macos/appkit/ns_event.h"

namespace macos {

// The context and event number are accepted but not stored. buttonNumber stays 0, whatever the
// type, so a caller that needs another button sets it afterwards.
NSEvent NSEvent::mouseEventWithType(NSEventType type, NSPoint location, NSUInteger modifierFlags,
                                    NSTimeInterval timestamp, NSInteger windowNumber, const void*, NSInteger,
                                    NSInteger clickCount, float pressure) {
    NSEvent e;
    e.type = type;
    e.locationInWindow = location;
    e.modifierFlags = modifierFlags;
    e.timestamp = timestamp;
    e.windowNumber = windowNumber;
    e.clickCount = clickCount;
    e.pressure = pressure;
    return e;
}

// Carries subtype, data1 and data2 through unchanged; the context is dropped.
NSEvent NSEvent::otherEventWithType(NSEventType type, NSPoint location, NSUInteger modifierFlags,
                                    NSTimeInterval timestamp, NSInteger windowNumber, const void*, short subtype,
                                    NSInteger data1, NSInteger data2) {
    NSEvent e;
    e.type = type;
    e.locationInWindow = location;
    e.modifierFlags = modifierFlags;
    e.timestamp = timestamp;
    e.windowNumber = windowNumber;
    e.subtype = subtype;
    e.data1 = data1;
    e.data2 = data2;
    return e;
}

}  // namespace macos
