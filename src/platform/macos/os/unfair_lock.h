#pragma once
// The system's unfair lock: one 32-bit word, 0 when free, taken and released by the same thread;
// and its allocated form (macOS 13 and later), which owns its word.

#include <cstdint>
#include <memory>

namespace macos {

struct os_unfair_lock_s {
    std::uint32_t _os_unfair_lock_opaque = 0;
};
using os_unfair_lock = os_unfair_lock_s;
using os_unfair_lock_t = os_unfair_lock_s*;
inline constexpr os_unfair_lock_s OS_UNFAIR_LOCK_INIT{};

void os_unfair_lock_lock(os_unfair_lock_t lock);
bool os_unfair_lock_trylock(os_unfair_lock_t lock);
void os_unfair_lock_unlock(os_unfair_lock_t lock);

class OSAllocatedUnfairLock {
public:
    OSAllocatedUnfairLock() : word_(std::make_unique<os_unfair_lock_s>()) {}
    void lock() { os_unfair_lock_lock(word_.get()); }
    void unlock() { os_unfair_lock_unlock(word_.get()); }
    bool lockIfAvailable() { return os_unfair_lock_trylock(word_.get()); }

private:
    std::unique_ptr<os_unfair_lock_s> word_;
};

}  // namespace macos
