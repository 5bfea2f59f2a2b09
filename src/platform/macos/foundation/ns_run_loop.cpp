/*
 * Wraps Core Foundation run loops and timers in Foundation-style objects. A timer's CF callback
 * carries a bare pointer to its NSTimer, so a process-wide set holds a strong reference from
 * addTimer until invalidate. Firing runs the block and then invalidates a one-shot timer, which
 * takes it off its loop and out of the set. Run loop wrappers are created on demand, one for each
 * CF loop, and are kept for good.
 */
#include "platform/macos/foundation/ns_run_loop.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace macos {

namespace {

// The timers that run loops hold: each until it is invalidated.
struct HeldTimers {
    std::mutex mutex;
    std::set<std::shared_ptr<NSTimer>> timers;
};

HeldTimers& held_timers() {
    static auto* h = new HeldTimers;
    return *h;
}

}  // namespace

const NSRunLoopMode NSDefaultRunLoopMode = kCFRunLoopDefaultMode;
const NSRunLoopMode NSRunLoopCommonModes = kCFRunLoopCommonModes;

// This is 2000 average Gregorian years of 31,556,952 seconds, counted from the CFAbsoluteTime
// epoch.
CFAbsoluteTime NSDate::distantFuture() { return 63113904000.0; }

std::shared_ptr<NSTimer> NSTimer::initWithFireDate(CFAbsoluteTime fireDate, CFTimeInterval interval, bool repeats,
                                                   std::function<void(NSTimer&)> block) {
    std::shared_ptr<NSTimer> timer(new NSTimer);
    timer->block_ = std::move(block);
    timer->repeats_ = repeats;
    CFRunLoopTimerContext context;
    context.info = timer.get();
    timer->timer_ =
        CFRunLoopTimerCreate(kCFAllocatorDefault, fireDate, repeats ? interval : 0, 0, 0, &NSTimer::fire, &context);
    return timer;
}

NSTimer::~NSTimer() {
    // Works on the CF timer directly, because invalidate calls shared_from_this, which cannot
    // succeed once the last owner is gone.
    CFRunLoopTimerInvalidate(timer_);
    CFRelease(timer_);
}

void NSTimer::fire(CFRunLoopTimerRef, void* info) {
    // The loop holds the timer, so it is alive here; keep it so until the block has run.
    std::shared_ptr<NSTimer> timer = static_cast<NSTimer*>(info)->shared_from_this();
    if (!timer->isValid()) return;
    if (timer->block_) timer->block_(*timer);
    // The block may have invalidated the timer itself; the second call then returns early.
    if (!timer->repeats_) timer->invalidate();
}

void NSTimer::invalidate() {
    CFRunLoopRef loop;
    {
        std::lock_guard lock(mutex_);
        // The first caller clears valid_ and takes the loop under the lock, so the teardown below
        // runs once even with concurrent calls.
        if (!valid_) return;
        valid_ = false;
        loop = std::exchange(loop_, nullptr);
    }
    CFRunLoopTimerInvalidate(timer_);
    if (loop) CFRunLoopRemoveTimer(loop, timer_, kCFRunLoopCommonModes);
    // The set may hold the last other reference. Declared before the lock, self is released after
    // it, so the destructor cannot run while the set's mutex is held.
    std::shared_ptr<NSTimer> self = shared_from_this();
    std::lock_guard lock(held_timers().mutex);
    held_timers().timers.erase(self);
}

bool NSTimer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

NSRunLoop* NSRunLoop::for_loop(CFRunLoopRef loop) {
    static std::mutex mutex;
    static auto* loops = new std::map<CFRunLoopRef, NSRunLoop*>;
    std::lock_guard lock(mutex);
    NSRunLoop*& slot = (*loops)[loop];
    if (!slot) slot = new NSRunLoop(loop);
    return slot;
}

NSRunLoop* NSRunLoop::currentRunLoop() { return for_loop(CFRunLoopGetCurrent()); }
NSRunLoop* NSRunLoop::mainRunLoop() { return for_loop(CFRunLoopGetMain()); }

void NSRunLoop::performBlock(std::function<void()> block) {
    CFRunLoopPerformBlock(loop_, kCFRunLoopDefaultMode, std::move(block));
    // Queuing a block does not wake a sleeping loop, so without this it could sit there until some
    // other event.
    CFRunLoopWakeUp(loop_);
}

void NSRunLoop::addTimer(std::shared_ptr<NSTimer> timer, NSRunLoopMode mode) {
    if (!timer->isValid()) return;
    {
        // The set takes its reference before the loop learns of the timer, so a callback finds a
        // live object.
        std::lock_guard lock(held_timers().mutex);
        held_timers().timers.insert(timer);
    }
    timer->loop_ = loop_;
    CFRunLoopAddTimer(loop_, timer->cfTimer(), mode);
}

void NSRunLoop::runMode(NSRunLoopMode mode, CFAbsoluteTime limitDate) {
    // CF expects a duration, not a point in time: with a limit of 100 and a clock at 97 the loop
    // runs for up to 3 seconds. Passing false keeps it running after a source is handled.
    CFRunLoopRunInMode(mode, limitDate - CFAbsoluteTimeGetCurrent(), false);
}

}  // namespace macos
