#pragma once
// Time points of the monotonic clock, as the event loop uses them for its waits.

#include <chrono>

namespace kesh {

using Instant = std::chrono::steady_clock::time_point;

// The monotonic clock's now (the platform's clock: virtual under test).
Instant now();

}  // namespace kesh
