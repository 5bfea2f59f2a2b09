#include "platform/macos/core_foundation/clock.h"

#include <atomic>
#include <cmath>

#include "platform/macos/core_foundation/internal.h"

namespace macos {
namespace {

using std::chrono::nanoseconds;

// Seconds between the Unix epoch and the reference date (2001-01-01 00:00:00 UTC).
constexpr double kReferenceDateOffset = 978307200.0;
// Where the virtual clock starts: both readings are fixed, so tests see the same values each run.
constexpr nanoseconds kVirtualStart = std::chrono::seconds(1000);
constexpr double kVirtualAbsoluteStart = 700000000.0;

std::atomic<bool> g_test_mode{false};
std::atomic<int64_t> g_virtual_elapsed_ns{0};

}  // namespace

namespace internal {

bool test_mode() { return g_test_mode.load(); }
void set_test_mode(bool on) { g_test_mode.store(on); }

void reset_virtual_clock() { g_virtual_elapsed_ns.store(0); }

void advance_virtual_clock(nanoseconds by) {
    if (by.count() > 0) g_virtual_elapsed_ns.fetch_add(by.count());
    poke_all_run_loops();
}

void advance_virtual_clock_to(CFAbsoluteTime when) {
    if (!std::isfinite(when)) return;
    double elapsed_s = when - kVirtualAbsoluteStart;
    auto target = static_cast<int64_t>(std::ceil(elapsed_s * 1e9));
    int64_t cur = g_virtual_elapsed_ns.load();
    while (target > cur && !g_virtual_elapsed_ns.compare_exchange_weak(cur, target)) {}
}

}  // namespace internal

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    if (g_test_mode.load()) {
        return kVirtualAbsoluteStart + static_cast<double>(g_virtual_elapsed_ns.load()) / 1e9;
    }
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count() - kReferenceDateOffset;
}

namespace clock {

TimePoint now() {
    if (g_test_mode.load()) return TimePoint(kVirtualStart + nanoseconds(g_virtual_elapsed_ns.load()));
    return std::chrono::steady_clock::now();
}

bool is_virtual() { return g_test_mode.load(); }

}  // namespace clock
}  // namespace macos
