#include "platform/macos/core_foundation/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/testing/testing.h"

namespace {

using namespace macos;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { macos::testing::reset(); }
};

struct Log {
    std::vector<std::string> lines;
};

void record_observer(CFRunLoopObserverRef, CFRunLoopActivity activity, void* info) {
    auto* log = static_cast<std::pair<Log*, std::string>*>(info);
    log->first->lines.push_back(log->second + ":" + std::to_string(activity));
}

CFRunLoopObserverRef add_observer(CFOptionFlags activities, CFIndex order, std::pair<Log*, std::string>* info) {
    CFRunLoopObserverContext context{0, info, nullptr, nullptr, nullptr};
    auto* o = CFRunLoopObserverCreate(kCFAllocatorDefault, activities, true, order, record_observer, &context);
    CFRunLoopAddObserver(CFRunLoopGetMain(), o, kCFRunLoopCommonModes);
    CFRelease(o);
    return o;
}

TEST_F(RunLoopTest, ObserversSeeTheirActivitiesInOrderOfTheirOrderValue) {
    Log log;
    std::pair<Log*, std::string> late{&log, "late"}, early{&log, "early"}, all{&log, "all"};
    add_observer(kCFRunLoopBeforeWaiting | kCFRunLoopExit, 100, &late);
    add_observer(kCFRunLoopBeforeWaiting | kCFRunLoopAfterWaiting, -100, &early);
    add_observer(kCFRunLoopAllActivities, 0, &all);

    // One wait of one second: the virtual clock jumps to the deadline.
    auto before = CFAbsoluteTimeGetCurrent();
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunTimedOut);
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - before, 1.0, 1e-6);

    std::vector<std::string> expected = {"all:1",   "all:2",    "all:4",  "early:32", "all:32",
                                         "late:32", "early:64", "all:64", "all:128",  "late:128"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(RunLoopTest, TimersFireAtTheirFireDatesAndRepeatByTheirInterval) {
    static int fired;
    fired = 0;
    auto* timer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 1.0, 0.5, 0, 0, [](CFRunLoopTimerRef, void*) { ++fired; },
        nullptr);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    auto start = CFAbsoluteTimeGetCurrent();
    while (CFAbsoluteTimeGetCurrent() - start < 2.2) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 2.2, false);
    EXPECT_EQ(fired, 3);  // at 1.0, 1.5 and 2.0
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(timer) - start, 2.5, 1e-6);

    CFRunLoopTimerSetNextFireDate(timer, 1.7976931348623157e308);  // parked: never fires
    macos::testing::advance_clock(std::chrono::seconds(10));
    macos::testing::run_main_loop_turn();
    EXPECT_EQ(fired, 3);
    CFRelease(timer);
}

TEST_F(RunLoopTest, ASourceSignalledFromAnotherThreadPerformsOnTheLoopThread) {
    static std::thread::id performed_on;
    CFRunLoopSourceContext context;
    context.perform = [](void*) { performed_on = std::this_thread::get_id(); };
    auto* source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetMain(), source, kCFRunLoopCommonModes);

    // Nothing else can end this wait: it blocks until the other thread wakes it.
    std::thread signaller;
    macos::testing::on_main_wait([&] {
        signaller = std::thread([source] {
            CFRunLoopSourceSignal(source);
            CFRunLoopWakeUp(CFRunLoopGetMain());
        });
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, true), kCFRunLoopRunHandledSource);
    signaller.join();
    EXPECT_EQ(performed_on, std::this_thread::get_id());
    CFRelease(source);
}

TEST_F(RunLoopTest, RunLoopsOfOtherThreadsRunTheirOwnSources) {
    static std::thread::id performed_on;
    CFRunLoopRef worker_loop = nullptr;
    std::atomic<bool> ready{false};
    CFRunLoopSourceRef source = nullptr;
    std::thread worker([&] {
        CFRunLoopSourceContext context;
        context.perform = [](void*) {
            performed_on = std::this_thread::get_id();
            CFRunLoopStop(CFRunLoopGetCurrent());
        };
        source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
        worker_loop = CFRunLoopGetCurrent();
        CFRunLoopAddSource(worker_loop, source, kCFRunLoopDefaultMode);
        ready = true;
        CFRunLoopRun();
    });
    while (!ready) std::this_thread::yield();
    EXPECT_NE(worker_loop, CFRunLoopGetMain());
    CFRunLoopSourceSignal(source);
    CFRunLoopWakeUp(worker_loop);
    auto id = worker.get_id();
    worker.join();
    EXPECT_EQ(performed_on, id);
    CFRelease(source);
}

TEST_F(RunLoopTest, MainQueueRunsStepsInSubmissionOrderInALaterTurn) {
    std::vector<int> ran;
    dispatch_async(dispatch_get_main_queue(), [&] {
        ran.push_back(1);
        dispatch_async(dispatch_get_main_queue(), [&] { ran.push_back(3); });
    });
    dispatch_async_f(dispatch_get_main_queue(), &ran, [](void* v) { static_cast<std::vector<int>*>(v)->push_back(2); });
    EXPECT_TRUE(ran.empty());
    macos::testing::run_main_loop_turn();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    macos::testing::drain_main_queue();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, SyncSubmissionFromAnotherThreadWaitsForTheMainLoop) {
    std::atomic<bool> returned{false};
    bool ran_on_main = false;
    auto main_id = std::this_thread::get_id();
    std::thread worker([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { ran_on_main = std::this_thread::get_id() == main_id; });
        returned = true;
    });
    // The step can run only when the main thread turns its run loop.
    while (!returned) macos::testing::run_main_loop_turn();
    worker.join();
    EXPECT_TRUE(ran_on_main);
}

TEST_F(RunLoopTest, WakeUpsCoalesceIntoOneWait) {
    Log log;
    std::pair<Log*, std::string> obs{&log, "o"};
    add_observer(kCFRunLoopAfterWaiting, 0, &obs);
    for (int i = 0; i < 5; ++i) CFRunLoopWakeUp(CFRunLoopGetMain());
    auto start = CFAbsoluteTimeGetCurrent();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false);
    // The first wait ends at once; the second one lasts until the time-out.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - start, 1.0, 1e-6);
}

using RunLoopDeathTest = RunLoopTest;

TEST_F(RunLoopDeathTest, SyncSubmissionFromTheMainThreadStopsTheProgram) {
    EXPECT_DEATH(dispatch_sync(dispatch_get_main_queue(), [] {}), "would deadlock");
}

}  // namespace
