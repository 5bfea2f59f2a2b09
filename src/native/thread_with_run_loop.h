#pragma once
// A dedicated, named thread whose run loop runs until the object is destroyed. Constructing it
// returns once the thread runs and its run loop is known; other threads schedule blocks on that
// run loop with performBlock, and run-loop sources are added to it.

#include <memory>
#include <string>

#include "platform/macos/foundation/ns_lock.h"
#include "platform/macos/foundation/ns_run_loop.h"
#include "platform/macos/foundation/thread.h"

namespace native {

class ThreadWithRunLoop {
public:
    // Blocks until the new thread has published its run loop.
    ThreadWithRunLoop(const std::string& name, double priority, macos::NSQualityOfService qos);
    // Returns once the thread has left its run loop.
    ~ThreadWithRunLoop();
    ThreadWithRunLoop(const ThreadWithRunLoop&) = delete;
    ThreadWithRunLoop& operator=(const ThreadWithRunLoop&) = delete;

    macos::NSRunLoop* runLoop() const { return runLoop_; }

    // A process-wide thread ("com.vellorane.EventTapObserver.NotificationThread"), made on
    // first read and never destroyed.
    static ThreadWithRunLoop& globalEventTapThread();

private:
    // Shared by the owner and the running thread; `runLoop` only under `condition`.
    class Core {
    public:
        macos::NSRunLoop* start(const std::string& name, double priority, macos::NSQualityOfService qos);
        void stop();

    private:
        static void run(const std::shared_ptr<Core>& core);

        macos::NSCondition condition;
        macos::NSRunLoop* runLoop = nullptr;
        std::weak_ptr<Core> self;
        friend class ThreadWithRunLoop;
    };

    std::shared_ptr<Core> core;
    macos::NSRunLoop* runLoop_;
};

}  // namespace native
