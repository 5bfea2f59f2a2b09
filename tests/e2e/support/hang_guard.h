#pragma once
// How long a test waits for what the host is expected to do before it gives up: a guard against
// a hang, generous enough for a machine under heavy load, never a measure of speed. A wait whose
// running out is what a test checks names its own, shorter time.

#include <chrono>

namespace e2e {

inline constexpr std::chrono::milliseconds kHangGuard{30000};

}  // namespace e2e
