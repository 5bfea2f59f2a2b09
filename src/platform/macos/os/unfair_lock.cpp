#include "platform/macos/os/unfair_lock.h"

#include <atomic>

namespace macos {
namespace {

// 0 free, 1 held, 2 held with waiters.
std::atomic_ref<std::uint32_t> word(os_unfair_lock_t lock) { return std::atomic_ref(lock->_os_unfair_lock_opaque); }

}  // namespace

void os_unfair_lock_lock(os_unfair_lock_t lock) {
    auto w = word(lock);
    std::uint32_t expected = 0;
    if (w.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    // Contended: mark waiters and sleep until the holder lets go.
    while (w.exchange(2, std::memory_order_acquire) != 0) w.wait(2, std::memory_order_relaxed);
}

bool os_unfair_lock_trylock(os_unfair_lock_t lock) {
    std::uint32_t expected = 0;
    return word(lock).compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void os_unfair_lock_unlock(os_unfair_lock_t lock) {
    auto w = word(lock);
    if (w.exchange(0, std::memory_order_release) == 2) w.notify_one();
}

}  // namespace macos
