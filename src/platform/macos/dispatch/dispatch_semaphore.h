#pragma once
// Dispatch's counting semaphores: wait takes one unit (blocking while there is none), signal
// gives one back and wakes one waiter.

#include <cstdint>

namespace macos {

struct dispatch_semaphore_s;
using dispatch_semaphore_t = dispatch_semaphore_s*;
using dispatch_time_t = std::uint64_t;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ULL;

// nullptr for a negative value. Semaphores live until dispatch_release.
dispatch_semaphore_t dispatch_semaphore_create(long value);
void dispatch_release(dispatch_semaphore_t semaphore);
// 0 once a unit was taken. Only DISPATCH_TIME_FOREVER is offered.
long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout);
// Non-zero when it woke a waiter.
long dispatch_semaphore_signal(dispatch_semaphore_t semaphore);
// The units available now (a test's view; the platform offers no such read).
long dispatch_semaphore_value(dispatch_semaphore_t semaphore);

}  // namespace macos
