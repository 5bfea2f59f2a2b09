/*
 * Answers the AppKit and CoreGraphics pointer calls from one process-wide record guarded by a
 * mutex. The location is kept with y upwards, so calls that speak the global display space flip y
 * against the main display's height on the way in and out. The setters at the end write the same
 * record the queries read, including errors that make a later warp or association call fail.
 */
#include "platform/macos/core_graphics/pointer.h"

#include <mutex>
#include <vector>

#include "platform/macos/desktop/pointer_control.h"

namespace macos {
namespace {

struct Pointer {
    std::mutex mu;
    NSPoint location;  // AppKit screen coordinates
    NSUInteger buttons = 0;
    bool associated = true;
    // While either error is not success, its call returns it and changes nothing.
    CGError warp_error = kCGErrorSuccess;
    CGError associate_error = kCGErrorSuccess;
    std::vector<CGPoint> warps;
};

Pointer& pointer() {
    // Never deleted, so the record stays usable while other statics are destroyed at exit.
    static auto* p = new Pointer();
    return *p;
}

double main_height() { return static_cast<double>(CGDisplayPixelsHigh(CGMainDisplayID())); }

}  // namespace

NSPoint NSEvent::mouseLocation() {
    std::lock_guard lock(pointer().mu);
    return pointer().location;
}

NSUInteger NSEvent::pressedMouseButtons() {
    std::lock_guard lock(pointer().mu);
    return pointer().buttons;
}

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID) { return new CGEventSource; }

CGEventRef CGEventCreate(CGEventSourceRef) {
    double h = main_height();
    // Takes and releases the non-recursive mutex itself, so this must not run with the lock held.
    NSPoint at = NSEvent::mouseLocation();
    auto* event = new CGEvent;
    event->location = CGPoint{at.x, h - at.y};
    return event;
}

CGError CGWarpMouseCursorPosition(CGPoint point) {
    double h = main_height();
    std::lock_guard lock(pointer().mu);
    Pointer& p = pointer();
    // Checked before anything is recorded, so the list holds only warps that moved the pointer.
    if (p.warp_error != kCGErrorSuccess) return p.warp_error;
    p.warps.push_back(point);
    // With a main display 1080 high, y 100 is stored as 980.
    p.location = NSPoint{point.x, h - point.y};
    return kCGErrorSuccess;
}

CGError CGAssociateMouseAndMouseCursorPosition(bool connected) {
    std::lock_guard lock(pointer().mu);
    Pointer& p = pointer();
    if (p.associate_error != kCGErrorSuccess) return p.associate_error;
    p.associated = connected;
    return kCGErrorSuccess;
}

namespace pointer_state {
void set_location(NSPoint appkit_location) {
    std::lock_guard lock(pointer().mu);
    pointer().location = appkit_location;
}
void set_pressed_buttons(NSUInteger buttons) {
    std::lock_guard lock(pointer().mu);
    pointer().buttons = buttons;
}
}  // namespace pointer_state

namespace internal {
void set_warp_error(CGError error) {
    std::lock_guard lock(pointer().mu);
    pointer().warp_error = error;
}
void set_associate_error(CGError error) {
    std::lock_guard lock(pointer().mu);
    pointer().associate_error = error;
}
std::vector<CGPoint> warps() {
    std::lock_guard lock(pointer().mu);
    return pointer().warps;
}
bool mouse_associated() {
    std::lock_guard lock(pointer().mu);
    return pointer().associated;
}
void reset_pointer() {
    std::lock_guard lock(pointer().mu);
    Pointer& p = pointer();
    p.location = NSPoint{};
    p.buttons = 0;
    p.associated = true;
    p.warp_error = kCGErrorSuccess;
    p.associate_error = kCGErrorSuccess;
    p.warps.clear();
}
}  // namespace internal

}  // namespace macos
