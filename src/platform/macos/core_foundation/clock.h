#pragma once
// The one clock of the platform stand-in: the real monotonic clock in the binary, a virtual
// clock that only tests move (testing.h) under test. Both the monotonic readings and the
// absolute time (seconds, as CoreFoundation counts them) come from it.

#include <chrono>

namespace macos {

using CFAbsoluteTime = double;
using CFTimeInterval = double;

// The current absolute time in seconds.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

namespace clock {

using TimePoint = std::chrono::steady_clock::time_point;

// The monotonic clock's now.
TimePoint now();
bool is_virtual();

}  // namespace clock
}  // namespace macos
