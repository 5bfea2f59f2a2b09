#pragma once
// Foundation's lock objects: anything with lock and unlock (NSLocking), the plain NSLock and
// NSCondition, a lock with wait and signal.

#include <condition_variable>
#include <mutex>

namespace macos {

class NSLocking {
public:
    virtual ~NSLocking() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

class NSLock final : public NSLocking {
public:
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }

private:
    std::mutex mutex_;
};

// wait must be called with the lock held; it releases the lock while it waits and holds it
// again when it returns (also on a spurious wake-up: callers loop on their predicate).
class NSCondition final : public NSLocking {
public:
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    void wait() {
        std::unique_lock held(mutex_, std::adopt_lock);
        cv_.wait(held);
        held.release();
    }
    void signal() { cv_.notify_one(); }
    void broadcast() { cv_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace macos
