// Pointer events from the desktop's event tap to a listener on the main thread: throughput of
// a burst, and the latency each event adds when posted one at a time. The baseline in the same
// run is the bare hop the path cannot avoid: a block handed from another thread to the main
// queue. Goal: 8,000 events per second with p99 under 1 ms.
//
// A plain program: bench_pointer_events_bench [burst-events] [ping-pong-events]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "native/mouse_events_observer.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/core_graphics/event_tap.h"
#include "platform/macos/dispatch/dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Runs the main run loop until `done` holds after a pass.
void run_main_until(const std::function<bool()>& done) {
    while (!done()) macos::CFRunLoopRunInMode(macos::kCFRunLoopDefaultMode, 0.05, false);
}

void post_move(double x) {
    auto* event =
        macos::CGEventCreateMouseEvent(nullptr, macos::kCGEventMouseMoved, {x, 10}, macos::kCGMouseButtonLeft);
    macos::CGEventPost(macos::kCGSessionEventTap, event);
    macos::CFRelease(static_cast<macos::CFTypeRef>(event));
}

struct Figures {
    double per_second = 0;
    double p50_us = 0;
    double p99_us = 0;
};

double percentile(std::vector<std::int64_t> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : static_cast<double>(v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))]) / 1000.0;
}

// `send(i)` starts event i on another thread; `arrived` counts what reached the main thread and
// `stamp` records each arrival's latency.
Figures measure(int burst, int pings, const std::function<void(int)>& send, std::atomic<int>& arrived,
                std::vector<std::int64_t>& latencies) {
    Figures f;
    arrived = 0;
    auto start = Clock::now();
    std::thread producer([&] {
        for (int i = 0; i < burst; ++i) send(i);
    });
    run_main_until([&] { return arrived.load() >= burst; });
    producer.join();
    f.per_second = burst / std::chrono::duration<double>(Clock::now() - start).count();

    arrived = 0;
    latencies.clear();
    std::thread pinger([&] {
        for (int i = 0; i < pings; ++i) {
            send(i);
            while (arrived.load() <= i) arrived.wait(i);
        }
    });
    run_main_until([&] { return arrived.load() >= pings; });
    pinger.join();
    f.p50_us = percentile(latencies, 0.50);
    f.p99_us = percentile(latencies, 0.99);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int burst = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int pings = argc > 2 ? std::atoi(argv[2]) : 20000;

    std::atomic<int> arrived{0};
    std::vector<std::int64_t> latencies;
    latencies.reserve(static_cast<size_t>(std::max(burst, pings)));

    // Baseline: the main-queue hop alone.
    std::vector<std::int64_t> sent_at(static_cast<size_t>(std::max(burst, pings)));
    Figures base = measure(
        burst, pings,
        [&](int i) {
            std::int64_t t = now_ns();
            macos::dispatch_async(macos::dispatch_get_main_queue(), [&, t] {
                latencies.push_back(now_ns() - t);
                arrived.fetch_add(1);
                arrived.notify_all();
            });
        },
        arrived, latencies);

    // The real path: desktop post, tap thread, marker test, main queue, NSEvent, listener.
    auto observer = native::MouseEventsObserver::init();
    auto listener = native::BlockBasedMouseEventsObserverListener::initWithBlock([&](const macos::NSEvent& e) {
        latencies.push_back(now_ns() - static_cast<std::int64_t>(e.timestamp * 1e9));
        arrived.fetch_add(1);
        arrived.notify_all();
    });
    observer->addListener(listener);
    Figures tap = measure(
        burst, pings, [](int i) { post_move(i % 1000); }, arrived, latencies);

    std::printf("pointer events, tap hook to main-thread listener\n");
    std::printf("%-22s %14s %10s %10s\n", "path", "events/s", "p50 us", "p99 us");
    std::printf("%-22s %14.0f %10.1f %10.1f\n", "main-queue hop", base.per_second, base.p50_us, base.p99_us);
    std::printf("%-22s %14.0f %10.1f %10.1f\n", "event tap -> listener", tap.per_second, tap.p50_us, tap.p99_us);
    std::printf("ratio tap/baseline: throughput %.2f, p50 %.2f, p99 %.2f\n", tap.per_second / base.per_second,
                tap.p50_us / std::max(base.p50_us, 1e-9), tap.p99_us / std::max(base.p99_us, 1e-9));
    std::printf("goal: >= 8000 events/s and p99 < 1000 us: %s\n",
                tap.per_second >= 8000 && tap.p99_us < 1000 ? "met" : "NOT met");
    return 0;
}
