#include "native/thread_with_run_loop.h"

#include <cassert>
#include <limits>

#include "native/lock.h"

namespace native {

ThreadWithRunLoop::ThreadWithRunLoop(const std::string& name, double priority, macos::NSQualityOfService qos)
    : core(std::make_shared<Core>()) {
    core->self = core;
    runLoop_ = core->start(name, priority, qos);
}

ThreadWithRunLoop::~ThreadWithRunLoop() { core->stop(); }

ThreadWithRunLoop& ThreadWithRunLoop::globalEventTapThread() {
    static auto* thread = new ThreadWithRunLoop("com.vellorane.EventTapObserver.NotificationThread", 1.0,
                                                macos::NSQualityOfServiceUserInteractive);
    return *thread;
}

macos::NSRunLoop* ThreadWithRunLoop::Core::start(const std::string& name, double priority,
                                                 macos::NSQualityOfService qos) {
    return sync(condition, [&] {
        assert(runLoop == nullptr && "a run-loop thread is started once");
        if (runLoop == nullptr) {
            auto thread = macos::NSThread::initWithBlock([core = self.lock()] { run(core); });
            thread->setName(name);
            thread->setThreadPriority(priority);
            thread->setQualityOfService(qos);
            thread->start();
        }
        while (runLoop == nullptr) condition.wait();
        return runLoop;
    });
}

void ThreadWithRunLoop::Core::run(const std::shared_ptr<Core>& core) {
    macos::NSRunLoop* loop = macos::NSRunLoop::currentRunLoop();
    sync(core->condition, [&] {
        core->runLoop = loop;
        core->condition.signal();
    });
    // A timer that never fires keeps the loop waiting instead of returning at once.
    auto keepAlive = macos::NSTimer::initWithFireDate(
        macos::NSDate::distantFuture(), std::numeric_limits<double>::infinity(), false, [](macos::NSTimer&) {});
    loop->addTimer(keepAlive, macos::NSDefaultRunLoopMode);
    loop->runMode(macos::NSDefaultRunLoopMode, macos::NSDate::distantFuture());
    sync(core->condition, [&] {
        core->runLoop = nullptr;
        core->condition.signal();
    });
    keepAlive->invalidate();
}

void ThreadWithRunLoop::Core::stop() {
    sync(condition, [&] {
        assert(runLoop != nullptr && "only a running run-loop thread is stopped");
        if (runLoop) macos::CFRunLoopStop(runLoop->getCFRunLoop());
        while (runLoop != nullptr) condition.wait();
    });
}

}  // namespace native
