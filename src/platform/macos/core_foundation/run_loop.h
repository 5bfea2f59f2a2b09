#pragma once
// CoreFoundation run loops: one per thread, with observers (activity mask, order), version-0
// sources (signal, then perform on the loop's thread), timers (fire date, interval) and a
// wake-up that any thread may send. The main run loop also serves the main dispatch queue.
// Modes are accepted and not told apart: every object is in every mode.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/macos/core_foundation/clock.h"

namespace macos {

using CFIndex = long;
using CFOptionFlags = unsigned long;
using Boolean = bool;
using CFAllocatorRef = const void*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

using CFRunLoopMode = const char*;
extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;

// Reference-counted objects: created with one reference; CFRelease of the last one frees.
class CFObject {
public:
    CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;
    virtual ~CFObject() = default;

    void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

private:
    mutable std::atomic<long> refs_{1};
};
using CFTypeRef = const CFObject*;
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);

class CFRunLoop;
class CFRunLoopObserver;
class CFRunLoopSource;
class CFRunLoopTimer;
using CFRunLoopRef = CFRunLoop*;
using CFRunLoopObserverRef = CFRunLoopObserver*;
using CFRunLoopSourceRef = CFRunLoopSource*;
using CFRunLoopTimerRef = CFRunLoopTimer*;

// The same for the run-loop objects, whose definitions are private.
void CFRetain(CFRunLoopObserverRef object);
void CFRetain(CFRunLoopSourceRef object);
void CFRetain(CFRunLoopTimerRef object);
void CFRelease(CFRunLoopObserverRef object);
void CFRelease(CFRunLoopSourceRef object);
void CFRelease(CFRunLoopTimerRef object);

enum CFRunLoopActivity : CFOptionFlags {
    kCFRunLoopEntry = 1UL << 0,
    kCFRunLoopBeforeTimers = 1UL << 1,
    kCFRunLoopBeforeSources = 1UL << 2,
    kCFRunLoopBeforeWaiting = 1UL << 5,
    kCFRunLoopAfterWaiting = 1UL << 6,
    kCFRunLoopExit = 1UL << 7,
    kCFRunLoopAllActivities = 0x0FFFFFFFUL,
};

enum CFRunLoopRunResult : int32_t {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

struct CFRunLoopObserverContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    const char* (*copyDescription)(const void* info) = nullptr;
};
using CFRunLoopObserverCallBack = void (*)(CFRunLoopObserverRef observer, CFRunLoopActivity activity, void* info);

struct CFRunLoopSourceContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    const char* (*copyDescription)(const void* info) = nullptr;
    Boolean (*equal)(const void* info1, const void* info2) = nullptr;
    CFOptionFlags (*hash)(const void* info) = nullptr;
    void (*schedule)(void* info, CFRunLoopRef rl, CFRunLoopMode mode) = nullptr;
    void (*cancel)(void* info, CFRunLoopRef rl, CFRunLoopMode mode) = nullptr;
    void (*perform)(void* info) = nullptr;
};

struct CFRunLoopTimerContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    const char* (*copyDescription)(const void* info) = nullptr;
};
using CFRunLoopTimerCallBack = void (*)(CFRunLoopTimerRef timer, void* info);

// The main thread's run loop (from any thread) and the calling thread's own.
CFRunLoopRef CFRunLoopGetMain();
CFRunLoopRef CFRunLoopGetCurrent();

CFRunLoopObserverRef CFRunLoopObserverCreate(CFAllocatorRef allocator, CFOptionFlags activities, Boolean repeats,
                                             CFIndex order, CFRunLoopObserverCallBack callout,
                                             CFRunLoopObserverContext* context);
void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode mode);
void CFRunLoopRemoveObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode mode);

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// Marks the source ready; its perform runs on the loop's thread in the loop's next pass. Any thread.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);

// Schedules the block to run on the loop's thread in its next pass, after that pass's sources;
// CFRunLoopWakeUp makes a waiting loop take the pass now. Any thread.
void CFRunLoopPerformBlock(CFRunLoopRef rl, CFRunLoopMode mode, std::function<void()> block);

// Ends the loop's current or next wait at once. Any thread; wake-ups coalesce.
void CFRunLoopWakeUp(CFRunLoopRef rl);
// Makes the loop's innermost run return (kCFRunLoopRunStopped). Any thread.
void CFRunLoopStop(CFRunLoopRef rl);
// Runs the calling thread's loop until stopped, or for at most `seconds`; with
// returnAfterSourceHandled it returns once a source has performed.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopRun();

}  // namespace macos
