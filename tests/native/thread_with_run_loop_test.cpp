#include "native/thread_with_run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "native/testing.h"
#include "native_test_waiting.h"

namespace {

struct Seen {
    std::string name;
    double priority = 0;
    macos::NSQualityOfService qos = macos::NSQualityOfServiceDefault;
    std::thread::id id;
    macos::NSRunLoop* loop = nullptr;
};

Seen seen_from(macos::NSRunLoop* loop) {
    auto result = std::make_shared<std::promise<Seen>>();
    auto future = result->get_future();
    loop->performBlock([result] {
        auto t = macos::NSThread::currentThread();
        result->set_value(Seen{t->name(), t->threadPriority(), t->qualityOfService(), std::this_thread::get_id(),
                               macos::NSRunLoop::currentRunLoop()});
    });
    EXPECT_EQ(future.wait_for(native_test::kDeadline), std::future_status::ready);
    return future.get();
}

TEST(ThreadWithRunLoop, RunsBlocksOnItsOwnNamedThread) {
    native::ThreadWithRunLoop a("test.run-loop.a", 0.25, macos::NSQualityOfServiceUtility);
    native::ThreadWithRunLoop b("test.run-loop.b", 0.75, macos::NSQualityOfServiceUserInitiated);
    ASSERT_NE(a.runLoop(), nullptr);
    ASSERT_NE(a.runLoop(), b.runLoop());

    Seen sa = seen_from(a.runLoop());
    Seen sb = seen_from(b.runLoop());
    EXPECT_EQ(sa.name, "test.run-loop.a");
    EXPECT_EQ(sa.priority, 0.25);
    EXPECT_EQ(sa.qos, macos::NSQualityOfServiceUtility);
    EXPECT_EQ(sa.loop, a.runLoop());
    EXPECT_NE(sa.id, std::this_thread::get_id());
    EXPECT_NE(sa.id, sb.id);
    EXPECT_EQ(sb.name, "test.run-loop.b");
}

TEST(ThreadWithRunLoop, DestructionWaitsForTheLoopToEndAndLaterBlocksNeverRun) {
    std::atomic<bool> ran_late{false};
    macos::NSRunLoop* loop;
    {
        native::ThreadWithRunLoop t("test.run-loop.ending", 0.5, macos::NSQualityOfServiceDefault);
        loop = t.runLoop();
        ASSERT_TRUE(native_test::flush(loop));
    }
    loop->performBlock([&] { ran_late = true; });
    // Another loop's full pass gives the ended one every chance to run it, were it still running.
    native::ThreadWithRunLoop other("test.run-loop.other", 0.5, macos::NSQualityOfServiceDefault);
    ASSERT_TRUE(native_test::flush(other.runLoop()));
    EXPECT_FALSE(ran_late.load());
}

TEST(ThreadWithRunLoop, ObserversThreadIsMadeOnceWithItsSettings) {
    std::promise<native::ThreadWithRunLoop*> from_other;
    std::thread reader([&] { from_other.set_value(&native::MouseEventsObserverTesting::notificationThread()); });
    auto* here = &native::MouseEventsObserverTesting::notificationThread();
    reader.join();
    EXPECT_EQ(from_other.get_future().get(), here);

    Seen s = seen_from(here->runLoop());
    EXPECT_EQ(s.name, "com.vellorane.MouseEventsObserver.NotificationThread");
    EXPECT_EQ(s.priority, 1.0);
    EXPECT_EQ(s.qos, macos::NSQualityOfServiceUserInteractive);
}

}  // namespace
