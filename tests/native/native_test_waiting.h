#pragma once
// Waiting in tests on what other threads do, on conditions with a deadline (never a sleep).

#include <chrono>
#include <functional>
#include <future>

#include "platform/macos/foundation/ns_run_loop.h"

namespace native_test {

inline constexpr auto kDeadline = std::chrono::seconds(10);

// Runs a block on `loop` and waits until it has run: everything scheduled there before it has
// run too. False when the deadline passed first.
inline bool flush(macos::NSRunLoop* loop) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    loop->performBlock([done] { done->set_value(); });
    return future.wait_for(kDeadline) == std::future_status::ready;
}

// Flushes `loop` until `holds` is true; false when the deadline passed first.
inline bool flush_until(macos::NSRunLoop* loop, const std::function<bool()>& holds) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline || !flush(loop)) return false;
    }
    return true;
}

// Runs the main run loop (main thread, live mode) until `holds` is true before a wait; false
// when the deadline passed first.
inline bool run_main_until(const std::function<bool()>& holds) {
    using namespace macos;
    struct Context {
        const std::function<bool()>* holds;
    } context{&holds};
    CFRunLoopObserverContext oc;
    oc.info = &context;
    auto* observer = CFRunLoopObserverCreate(
        kCFAllocatorDefault, kCFRunLoopBeforeWaiting | kCFRunLoopAfterWaiting, true, 0,
        [](CFRunLoopObserverRef, CFRunLoopActivity, void* info) {
            if ((*static_cast<Context*>(info)->holds)()) CFRunLoopStop(CFRunLoopGetMain());
        },
        &oc);
    CFRunLoopAddObserver(CFRunLoopGetMain(), observer, kCFRunLoopDefaultMode);
    bool met = holds();
    if (!met) {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, std::chrono::duration<double>(kDeadline).count(), false);
        met = holds();
    }
    CFRunLoopRemoveObserver(CFRunLoopGetMain(), observer, kCFRunLoopDefaultMode);
    CFRelease(observer);
    return met;
}

}  // namespace native_test
