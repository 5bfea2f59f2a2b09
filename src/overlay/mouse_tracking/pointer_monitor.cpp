#include "overlay/mouse_tracking/pointer_monitor.h"

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

#include "platform/macos/core_graphics/pointer.h"
#include "shell/monitors.h"
#include "shell/runtime.h"
#include "support/spawn_task.h"

namespace pellory_host::mouse_tracking {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 1s;
// How long the producer waits before it tries a full channel again.
constexpr auto kFullChannelRetry = 10ms;

asio::awaitable<void> steady_sleep_until(ProducerClock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

std::optional<macos::CGPoint> pointer_location() {
    macos::CGEventSourceRef source = macos::CGEventSourceCreate(macos::kCGEventSourceStateCombinedSessionState);
    if (!source) return std::nullopt;
    macos::CGEventRef event = macos::CGEventCreate(source);
    macos::CFRelease(static_cast<macos::CFTypeRef>(source));
    if (!event) return std::nullopt;
    const macos::CGPoint location = macos::CGEventGetLocation(event);
    macos::CFRelease(static_cast<macos::CFTypeRef>(event));
    return location;
}

pointer_events::Monitor monitor_of(const shell::MonitorDescription& d) {
    return {{static_cast<double>(d.position.x), static_cast<double>(d.position.y), static_cast<double>(d.size.width),
             static_cast<double>(d.size.height)},
            d.scale_factor};
}

bool same_monitor(const std::optional<shell::MonitorDescription>& a,
                  const std::optional<shell::MonitorDescription>& b) {
    if (!a || !b) return !a && !b;
    return a->size.width == b->size.width && a->size.height == b->size.height && a->scale_factor == b->scale_factor &&
           a->name == b->name && a->position.x == b->position.x && a->position.y == b->position.y;
}

std::optional<MonitorChangeEvent> MonitorChangeDetector::poll() {
    auto point = pointer_location();
    if (!point) return std::nullopt;
    auto current = shell::monitor_containing(point->x, point->y);
    if (same_monitor(current, last_)) return std::nullopt;
    last_ = current;
    return MonitorChangeEvent{std::move(current)};
}

asio::awaitable<void> produce_monitor_change_events(support::channel::Sender<MonitorChangeEvent> sender,
                                                    std::function<std::optional<MonitorChangeEvent>()> poll,
                                                    ProducerClock clock) {
    for (;;) {
        const auto deadline = clock.now() + kPollInterval;
        std::optional<MonitorChangeEvent> pending = poll();
        while (pending) {
            auto result = sender.send(std::move(*pending));
            pending.reset();
            if (result.sent()) break;
            auto rejected = std::move(result).error();
            if (rejected.reason == support::channel::SendError::Closed) co_return;
            pending = std::move(rejected.value);
            co_await clock.sleep_until(clock.now() + kFullChannelRetry);
        }
        co_await clock.sleep_until(deadline);
    }
}

void start_producing_monitor_change_events(shell::AppHandle, support::channel::Sender<MonitorChangeEvent> sender) {
    auto detector = std::make_shared<MonitorChangeDetector>();
    ProducerClock clock{[] { return std::chrono::steady_clock::now(); }, &steady_sleep_until};
    support::spawn_task(shell::async_runtime::handle(), "monitor producer",
                        produce_monitor_change_events(
                            std::move(sender), [detector] { return detector->poll(); }, std::move(clock)));
}

}  // namespace pellory_host::mouse_tracking
