#include "native/lock.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "native/testing.h"
#include "platform/macos/testing/testing_desktop.h"

namespace {

struct SystemVersion {
    const char* name;
    macos::NSOperatingSystemVersion version;
    bool allocated;  // the system's allocated form of the unfair lock, from macOS 13.0.0 on
};

const SystemVersion kVersions[] = {
    {"macOS 12.7.6", {12, 7, 6}, false}, {"macOS 13.0.0", {13, 0, 0}, true}, {"macOS 14.2.1", {14, 2, 1}, true}};

class LockTest : public ::testing::Test {
protected:
    void TearDown() override { macos::testing::set_operating_system_version({14, 0, 0}); }
};

TEST_F(LockTest, TheSystemVersionPicksTheFormAndEveryFormTakesTriesAndReleasesAlike) {
    for (const auto& v : kVersions) {
        SCOPED_TRACE(v.name);
        macos::testing::set_operating_system_version(v.version);
        native::Lock lock;
        native::LockProtocol& form = native::LockTesting::form(lock);
        EXPECT_EQ(dynamic_cast<native::Lock::AllocatedUnfairLock*>(&form) != nullptr, v.allocated);
        EXPECT_EQ(dynamic_cast<native::Lock::UnfairLock*>(&form) != nullptr, !v.allocated);

        ASSERT_TRUE(lock.try_());  // free: taken, and now held
        auto other = std::async(std::launch::async, [&] { return lock.try_(); });
        EXPECT_FALSE(other.get());  // held by this thread: another thread's try fails at once
        lock.unlock();
        EXPECT_TRUE(std::async(std::launch::async, [&] {
                        bool taken = lock.try_();
                        if (taken) lock.unlock();
                        return taken;
                    }).get());

        EXPECT_EQ(lock.sync([] { return 42; }), 42);
        EXPECT_THROW(lock.sync([]() -> int { throw std::runtime_error("body failed"); }), std::runtime_error);
        ASSERT_TRUE(lock.try_());  // the failed body left the lock free
        lock.unlock();
    }
}

TEST_F(LockTest, LockKeepsOneBodyAtATimeAcrossThreads) {
    native::Lock lock;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) lock.sync([&] { ++counter; });
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST(SyncOnSystemLocks, ReleasesOnEveryWayOut) {
    macos::os_unfair_lock_s word = macos::OS_UNFAIR_LOCK_INIT;
    EXPECT_EQ(native::sync(word, [] { return 1; }), 1);
    EXPECT_THROW(native::sync(word, [] { throw std::runtime_error("x"); }), std::runtime_error);
    ASSERT_TRUE(macos::os_unfair_lock_trylock(&word));
    macos::os_unfair_lock_unlock(&word);

    macos::NSLock ns_lock;
    EXPECT_THROW(native::sync(ns_lock, [] { throw std::runtime_error("x"); }), std::runtime_error);
    ASSERT_TRUE(ns_lock.tryLock());
    ns_lock.unlock();

    auto semaphore = macos::dispatch_semaphore_create(1);
    int inside = 0, most = 0;
    auto body = [&] {
        for (int i = 0; i < 5000; ++i)
            native::sync(semaphore, [&] {
                most = std::max(most, ++inside);
                --inside;
            });
    };
    std::thread a(body), b(body);
    a.join();
    b.join();
    EXPECT_EQ(most, 1);
    EXPECT_THROW(native::sync(semaphore, [] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(macos::dispatch_semaphore_value(semaphore), 1);
    macos::dispatch_release(semaphore);
}

}  // namespace
