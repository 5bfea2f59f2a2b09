#pragma once
// Foundation's run loops and timers over the CoreFoundation ones: one NSRunLoop per thread's
// run loop, blocks performed on it from any thread, timers added to it, and runs of it.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/macos/core_foundation/run_loop.h"

namespace macos {

using NSRunLoopMode = CFRunLoopMode;
extern const NSRunLoopMode NSDefaultRunLoopMode;
extern const NSRunLoopMode NSRunLoopCommonModes;

struct NSDate {
    // An absolute time so far ahead that nothing waits for it.
    static CFAbsoluteTime distantFuture();
};

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    // A timer that fires at `fireDate` and then, when it repeats, every `interval` seconds.
    static std::shared_ptr<NSTimer> initWithFireDate(CFAbsoluteTime fireDate, CFTimeInterval interval, bool repeats,
                                                     std::function<void(NSTimer&)> block);
    ~NSTimer();
    NSTimer(const NSTimer&) = delete;
    NSTimer& operator=(const NSTimer&) = delete;

    void invalidate();
    bool isValid() const;
    CFRunLoopTimerRef cfTimer() const { return timer_; }

private:
    friend class NSRunLoop;
    NSTimer() = default;
    static void fire(CFRunLoopTimerRef timer, void* info);

    CFRunLoopTimerRef timer_ = nullptr;
    std::function<void(NSTimer&)> block_;
    bool repeats_ = false;
    mutable std::mutex mutex_;  // guards the fields below
    bool valid_ = true;
    CFRunLoopRef loop_ = nullptr;  // the loop that holds the timer
};

class NSRunLoop {
public:
    // The calling thread's run loop (made on first ask); it lives as long as the process.
    static NSRunLoop* currentRunLoop();
    static NSRunLoop* mainRunLoop();

    CFRunLoopRef getCFRunLoop() const { return loop_; }
    // Runs the block on this loop's thread in its next pass, and wakes the loop. Any thread.
    void performBlock(std::function<void()> block);
    // The loop holds the timer until it is invalidated (a timer that does not repeat is
    // invalidated once it has fired).
    void addTimer(std::shared_ptr<NSTimer> timer, NSRunLoopMode mode);
    // Runs the loop (on its own thread) until it is stopped or `limitDate` passes.
    void runMode(NSRunLoopMode mode, CFAbsoluteTime limitDate);

private:
    explicit NSRunLoop(CFRunLoopRef loop) : loop_(loop) {}
    static NSRunLoop* for_loop(CFRunLoopRef loop);

    CFRunLoopRef loop_;
};

}  // namespace macos
