// Pointer events through the tracking pipeline: the bounded channel, the backlog collapse and one
// pass over 10 windows (hit test, emission rule and click-through switch), with 1, 100 and 1,000
// tracking areas. The windows answer their queries at once, so the figures are the pipeline's own
// cost. The baseline in the same run is the bare channel hop to the consumer thread, without a pass.
// Goal: 8,000 events per second with 1,000 areas, under 50 µs per event at p99.
//
// A plain program: bench_tracking_pass_bench [events]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "overlay/mouse_tracking/commands.h"
#include "overlay/mouse_tracking/pipeline.h"
#include "support/channels.h"

namespace {

using namespace pellory_host::mouse_tracking;
using Clock = std::chrono::steady_clock;

struct InstantWindow final : TrackedWindow {
    std::size_t emitted = 0;
    std::size_t switches = 0;
    shell::Result<bool> is_visible() override { return true; }
    shell::Result<shell::PhysicalPosition> inner_position() override { return shell::PhysicalPosition{0, 0}; }
    shell::Result<shell::PhysicalSize> inner_size() override { return shell::PhysicalSize{2880, 1800}; }
    shell::Result<double> scale_factor() override { return 2.0; }
    void emit_pointer_event(const pellory_host::pointer_events::PointerEventDidEmit&) override { ++emitted; }
    void set_ignore_cursor_events(bool) override { ++switches; }
};

struct Directory final : WindowDirectory {
    std::vector<InstantWindow> windows = std::vector<InstantWindow>(10);
    struct Proxy final : TrackedWindow {
        explicit Proxy(InstantWindow& w) : w(w) {}
        InstantWindow& w;
        shell::Result<bool> is_visible() override { return w.is_visible(); }
        shell::Result<shell::PhysicalPosition> inner_position() override { return w.inner_position(); }
        shell::Result<shell::PhysicalSize> inner_size() override { return w.inner_size(); }
        shell::Result<double> scale_factor() override { return w.scale_factor(); }
        void emit_pointer_event(const pellory_host::pointer_events::PointerEventDidEmit& e) override {
            w.emit_pointer_event(e);
        }
        void set_ignore_cursor_events(bool ignore) override { w.set_ignore_cursor_events(ignore); }
    };
    std::unique_ptr<TrackedWindow> find(const std::string& label) override {
        return std::make_unique<Proxy>(windows[std::stoul(label.substr(2))]);
    }
};

// `areas` clickable enter/leave areas spread over the 10 windows, 40 × 40 points each on a grid.
void add_areas(PluginState& state, Directory& directory, int areas) {
    for (int i = 0; i < areas; ++i) {
        const std::string label = "w-" + std::to_string(i % 10);
        auto id = commands::tracking_area_create(state, label, {true, true});
        const int cell = i / 10;
        pellory_host::overlay::Rect rect{static_cast<double>(cell % 30) * 45, static_cast<double>(cell / 30) * 45, 40,
                                         40};
        (void)commands::tracking_area_set_region(state, directory.windows[i % 10], label, id->get<std::string>(), rect);
    }
}

// The pointer sweeps the grid; kinds alternate so the backlog collapse keeps every event.
MouseEvent event_at(int i) {
    const auto kind = (i % 2) ? MouseEventKind::down : MouseEventKind::up;
    return {static_cast<double>((i * 7) % 1350), static_cast<double>((i * 13) % 800), kind};
}

struct Figures {
    double per_second = 0;
    double p50_us = 0;
    double p99_us = 0;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Runs `events` through the channel to a consumer thread that applies `pass`: a burst for the
// rate, then one event at a time for the latency of each.
Figures run(int events, const std::function<void(const MouseEvent&)>& pass) {
    namespace channel = support::channel;
    auto [tx, rx] = channel::bounded<MouseEvent>(kPointerChannelCapacity);
    std::atomic<int> done{0};
    std::thread consumer([&, rx = std::move(rx)]() mutable {
        while (auto first = rx.recv_blocking()) {
            int served = 1;
            collapse_backlog(
                *first,
                [&]() -> std::optional<MouseEvent> {
                    auto n = rx.try_recv();
                    if (n) ++served;
                    return n;
                },
                pass);
            done.fetch_add(served, std::memory_order_release);
        }
    });

    Figures f;
    const auto start = Clock::now();
    for (int i = 0; i < events; ++i) {
        while (tx.try_send(event_at(i)).failed()) std::this_thread::yield();  // full: wait for room
    }
    while (done.load(std::memory_order_acquire) < events) std::this_thread::yield();
    f.per_second = events / std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> latencies;
    for (int i = 0; i < events / 4; ++i) {
        const int target = done.load() + 1;
        const auto t0 = Clock::now();
        (void)tx.try_send(event_at(i));
        while (done.load(std::memory_order_acquire) < target) {}
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    f.p50_us = percentile(latencies, 0.50);
    f.p99_us = percentile(latencies, 0.99);

    tx = channel::Sender<MouseEvent>();
    consumer.join();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 40000;
    const Figures base = run(events, [](const MouseEvent&) {});
    std::printf("baseline (channel hop only): %.0f events/s, p50 %.2f us, p99 %.2f us\n", base.per_second, base.p50_us,
                base.p99_us);
    for (int areas : {1, 100, 1000}) {
        PluginState state;
        Directory directory;
        add_areas(state, directory, areas);
        const Figures f = run(events, [&](const MouseEvent& e) { send_mouse_event(state, directory, e); });
        std::size_t emitted = 0, switches = 0;
        for (const auto& w : directory.windows) {
            emitted += w.emitted;
            switches += w.switches;
        }
        std::printf(
            "%4d areas / 10 windows: %.0f events/s (%.2fx baseline time), p50 %.2f us, p99 %.2f us "
            "(%zu page events, %zu switches)\n",
            areas, f.per_second, base.per_second / f.per_second, f.p50_us, f.p99_us, emitted, switches);
    }
    return 0;
}
