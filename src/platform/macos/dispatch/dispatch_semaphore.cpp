/*
 * Builds a counting semaphore from a mutex and a condition variable, with the free units and the
 * callers inside wait counted under one lock.
 */
#include "platform/macos/dispatch/dispatch_semaphore.h"

#include <condition_variable>
#include <mutex>

namespace macos {

struct dispatch_semaphore_s {
    std::mutex mutex;
    std::condition_variable cv;
    long value = 0;
    long waiters = 0;
};

dispatch_semaphore_t dispatch_semaphore_create(long value) {
    if (value < 0) return nullptr;
    auto* s = new dispatch_semaphore_s;
    s->value = value;
    return s;
}

void dispatch_release(dispatch_semaphore_t semaphore) { delete semaphore; }

long dispatch_semaphore_wait(dispatch_semaphore_t s, dispatch_time_t) {
    std::unique_lock lock(s->mutex);
    ++s->waiters;
    // The predicate is checked again under the lock after a wake-up, so a spurious one, or a unit
    // that another thread took first, sends the caller back to sleep.
    s->cv.wait(lock, [&] { return s->value > 0; });
    --s->waiters;
    --s->value;
    return 0;
}

long dispatch_semaphore_signal(dispatch_semaphore_t s) {
    std::lock_guard lock(s->mutex);
    ++s->value;
    if (s->waiters == 0) return 0;
    s->cv.notify_one();
    return 1;
}

long dispatch_semaphore_value(dispatch_semaphore_t s) {
    std::lock_guard lock(s->mutex);
    return s->value;
}

}  // namespace macos
