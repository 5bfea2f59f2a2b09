#pragma once
// CoreGraphics event taps and mach ports, and the desktop's side of them.
//
// A tap is a mach port that receives the desktop's events of its mask while it is enabled. Each
// event is queued in the tap and the tap's run-loop source is signalled; when the run loop that
// holds the source performs it, the tap's callback runs on that loop's thread, once per event, in
// the order the desktop posted them. A listen-only tap's callback cannot change what the desktop
// does with the event. Creating a tap needs the accessibility permission (accessibility.h).
//
// The desktop (the window server) posts its events with CGEventPost and turns taps off with the
// notices below; those entry points are what the desktop channel and the tests use alike.

#include <cstdint>

#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/core_graphics/cg_event.h"

namespace macos {

enum CGEventTapLocation : std::uint32_t {
    kCGHIDEventTap = 0,
    kCGSessionEventTap = 1,
    kCGAnnotatedSessionEventTap = 2,
};
enum CGEventTapPlacement : std::uint32_t {
    kCGHeadInsertEventTap = 0,
    kCGTailAppendEventTap = 1,
};
enum CGEventTapOptions : std::uint32_t {
    kCGEventTapOptionDefault = 0,
    kCGEventTapOptionListenOnly = 1,
};
using CGEventMask = std::uint64_t;
struct __CGEventTapProxy;
using CGEventTapProxy = __CGEventTapProxy*;
using CGEventTapCallBack = CGEventRef (*)(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);

class CFMachPort;
using CFMachPortRef = CFMachPort*;

void CFRetain(CFMachPortRef port);
void CFRelease(CFMachPortRef port);

// A new tap (one reference), enabled; nullptr when the process may not tap events.
CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
// The same for the events that go to one process.
CFMachPortRef CGEventTapCreateForPid(std::int32_t pid, CGEventTapPlacement place, CGEventTapOptions options,
                                     CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
void CGEventTapEnable(CFMachPortRef tap, bool enable);
bool CGEventTapIsEnabled(CFMachPortRef tap);

// The port's run-loop source (one reference); add it to the loop whose thread runs the callback.
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator, CFMachPortRef port, CFIndex order);
// The port receives nothing more; events still queued in it are dropped.
void CFMachPortInvalidate(CFMachPortRef port);
bool CFMachPortIsValid(CFMachPortRef port);

// Posts an event into the desktop's event stream at the session level: every valid, enabled
// session tap whose mask holds the event's type queues it. Any thread. Answers how many taps
// took it (the platform answers nothing; the desktop channel reports it).
int CGEventPost(CGEventTapLocation tap, CGEventRef event);

namespace desktop {

// The system turns every enabled tap off because its callbacks took too long, and tells each
// callback with a kCGEventTapDisabledByTimeout notice. Answers how many taps were told.
int disable_taps_by_timeout();
// The same for the user's secure input (kCGEventTapDisabledByUserInput).
int disable_taps_by_user_input();

}  // namespace desktop
}  // namespace macos
