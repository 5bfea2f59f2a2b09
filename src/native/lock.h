#pragma once
// The native library's mutual exclusion: `Lock`, over the system's unfair lock in whichever form
// the running macOS offers, and `sync` (take, run the body, release on every way out) on a
// `Lock`, an unfair-lock value, a counting semaphore and any object with lock and unlock.
// None of these locks is recursive.

#include <memory>
#include <utility>

#include "platform/macos/dispatch/dispatch_semaphore.h"
#include "platform/macos/foundation/ns_lock.h"
#include "platform/macos/os/unfair_lock.h"

namespace native {

namespace detail {

// Releases through `release` when the scope ends, whether the body returned or threw.
template <class Release>
class ScopeRelease {
public:
    explicit ScopeRelease(Release release) : release_(std::move(release)) {}
    ~ScopeRelease() { release_(); }
    ScopeRelease(const ScopeRelease&) = delete;
    ScopeRelease& operator=(const ScopeRelease&) = delete;

private:
    Release release_;
};

template <class Acquire, class Release, class Body>
decltype(auto) sync_with(Acquire acquire, Release release, Body&& body) {
    acquire();
    ScopeRelease guard(release);
    return std::forward<Body>(body)();
}

}  // namespace detail

class LockProtocol {
public:
    virtual ~LockProtocol() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool try_() = 0;

    template <class Body>
    decltype(auto) sync(Body&& execute) {
        return detail::sync_with([this] { lock(); }, [this] { unlock(); }, std::forward<Body>(execute));
    }
};

class Lock {
public:
    // Owns its own lock word, for systems before macOS 13.
    class UnfairLock final : public LockProtocol {
    public:
        UnfairLock() : _lock(std::make_unique<macos::os_unfair_lock_s>()) {}
        void lock() override { macos::os_unfair_lock_lock(_lock.get()); }
        void unlock() override { macos::os_unfair_lock_unlock(_lock.get()); }
        bool try_() override { return macos::os_unfair_lock_trylock(_lock.get()); }

    private:
        std::unique_ptr<macos::os_unfair_lock_s> _lock;
    };

    // The system's allocated form, from macOS 13 on.
    class AllocatedUnfairLock final : public LockProtocol {
    public:
        void lock() override { _lock.lock(); }
        void unlock() override { _lock.unlock(); }
        bool try_() override { return _lock.lockIfAvailable(); }

    private:
        macos::OSAllocatedUnfairLock _lock;
    };

    // The allocated form on macOS 13.0.0 and later, the self-allocated one before.
    Lock();

    void lock() { _lock->lock(); }
    void unlock() { _lock->unlock(); }
    // Takes the lock if it is free; true when taken.
    bool try_() { return _lock->try_(); }
    template <class Body>
    decltype(auto) sync(Body&& execute) {
        return _lock->sync(std::forward<Body>(execute));
    }

private:
    friend struct LockTesting;

    std::unique_ptr<LockProtocol> _lock;
};

// `sync` on an unfair-lock value where it lies.
template <class Body>
decltype(auto) sync(macos::os_unfair_lock_s& lock, Body&& execute) {
    return detail::sync_with([&] { macos::os_unfair_lock_lock(&lock); }, [&] { macos::os_unfair_lock_unlock(&lock); },
                             std::forward<Body>(execute));
}

// `sync` on a counting semaphore: wait without a time limit, body, signal.
template <class Body>
decltype(auto) sync(macos::dispatch_semaphore_t semaphore, Body&& execute) {
    return detail::sync_with([&] { macos::dispatch_semaphore_wait(semaphore, macos::DISPATCH_TIME_FOREVER); },
                             [&] { macos::dispatch_semaphore_signal(semaphore); }, std::forward<Body>(execute));
}

// `sync` on any object with lock and unlock (NSLock, NSCondition).
template <class Body>
decltype(auto) sync(macos::NSLocking& lock, Body&& execute) {
    return detail::sync_with([&] { lock.lock(); }, [&] { lock.unlock(); }, std::forward<Body>(execute));
}

}  // namespace native
