#include "windowing/platform_impl/macos/dock.h"

#include <ctime>

#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/dock_tile.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/exception_trap.h"

namespace kesh::platform_impl::platform {
namespace {

struct UptimeReading {
    std::int64_t seconds;
    std::int64_t nanoseconds;
};

UptimeReading read_uptime() {
    timespec ts{};
    macos::clock_gettime(macos::CLOCK_UPTIME_RAW, &ts);
    return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec)};
}

// At least one whole second from `earlier` to `now`; false when `now` is earlier.
bool a_second_has_passed(UptimeReading earlier, UptimeReading now) {
    std::int64_t nanos = (now.seconds - earlier.seconds) * 1'000'000'000 + (now.nanoseconds - earlier.nanoseconds);
    return nanos >= 1'000'000'000;
}

void transform_process(macos::ProcessApplicationTransformState state) {
    const macos::ProcessSerialNumber current{0, macos::kCurrentProcess};
    (void)macos::TransformProcessType(&current, state);  // the result is not looked at
}

}  // namespace

void set_dock_visibility(objc::id delegate, bool visible) {
    AuxStateUse aux(delegate);
    UptimeReading now = read_uptime();
    if (visible) {
        aux->dock_shown_at = Instant(std::chrono::seconds(now.seconds) + std::chrono::nanoseconds(now.nanoseconds));
        transform_process(macos::kProcessTransformToForegroundApplication);
        return;
    }
    if (aux->dock_shown_at) {
        auto shown = aux->dock_shown_at->time_since_epoch();
        auto shown_seconds = std::chrono::duration_cast<std::chrono::seconds>(shown);
        UptimeReading at{shown_seconds.count(),
                         std::chrono::duration_cast<std::chrono::nanoseconds>(shown - shown_seconds).count()};
        if (!a_second_has_passed(at, now)) return;  // dropped, not deferred
    }
    const auto windows = macos::trapped([] { return macos::NSApplication::sharedApplication()->windows(); });
    for (macos::NSUInteger i = 0; i < windows.count(); ++i) {
        macos::NSWindow* window = macos::trapped([&] { return windows.objectAtIndex(i).get(); });
        objc::send<void, objc::BOOL>(window, "setCanHide:", objc::NO);
    }
    transform_process(macos::kProcessTransformToUIElementApplication);
}

}  // namespace kesh::platform_impl::platform
