// A played page that floods the host with small calls: once reading every answer (the host's
// resident memory idle and at its peak over 15 s, the answers a second, and how long the host
// takes to exit once its standard input ends during the flood), once never reading (the peak
// until the host drops the page, and what the host holds 2 s after). Figures in MiB and ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_flood.h"
#include "e2e/support/page_host.h"
#include "e2e/support/process_memory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double mib(std::optional<size_t> v) { return static_cast<double>(v.value_or(0)); }

// The host with its main page played, and its resident size once the page has been answered.
struct PlayedHost {
    e2e::PageChannel channel;
    e2e::HostProcess host{e2e::page_host_options(channel, {"--transport", "tcp"})};
    std::unique_ptr<e2e::PageConnection> page = channel.accept_label("main", 10000ms);
    bool ready = page && page->read_load() && page->call("get_platform_type");
    double idle = mib(e2e::resident_mib(host.pid()));
};

void BM_CallFloodReadingAnswers(benchmark::State& state) {
    for (auto _ : state) {
        PlayedHost played;
        if (!played.ready) return state.SkipWithError("the main page never connected");
        auto& [channel, host, page, ready, idle] = played;
        std::atomic<bool> stop{false};
        std::atomic<int64_t> answers{0};
        std::thread reader([&] {
            while (page->read_text(10000ms)) ++answers;
        });
        std::thread writer([&] { e2e::flood_calls(*page, stop); });
        std::this_thread::sleep_for(15s);
        const double peak = mib(e2e::peak_resident_mib(host.pid()));
        const double rate = static_cast<double>(answers.load()) / 15.0;
        const auto closed = Clock::now();
        host.close_stdin();
        const bool exited = host.wait(60000ms).has_value();
        const auto exit_ms = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
        stop = true;
        if (!exited) host.kill(9);
        writer.join();
        reader.join();
        state.counters["idle_MiB"] = idle;
        state.counters["peak_MiB"] = peak;
        state.counters["answers_per_s"] = rate;
        state.counters["exit_ms"] = exited ? exit_ms : -1;
    }
}

void BM_CallFloodNeverReading(benchmark::State& state) {
    for (auto _ : state) {
        PlayedHost played;
        if (!played.ready) return state.SkipWithError("the main page never connected");
        auto& [channel, host, page, ready, idle] = played;
        std::atomic<bool> stop{false};
        const auto started = Clock::now();
        std::thread writer([&] { e2e::flood_calls(*page, stop); });  // ends when the host drops the page
        std::thread guard([&] {
            while (!stop && Clock::now() - started < 60s) std::this_thread::sleep_for(50ms);
            stop = true;
        });
        writer.join();
        const auto dropped_s = std::chrono::duration<double>(Clock::now() - started).count();
        stop = true;
        guard.join();
        std::this_thread::sleep_for(2s);
        state.counters["idle_MiB"] = idle;
        state.counters["peak_MiB"] = mib(e2e::peak_resident_mib(host.pid()));
        state.counters["after_drop_MiB"] = mib(e2e::resident_mib(host.pid()));
        state.counters["dropped_after_s"] = dropped_s;
        host.close_stdin();
        if (!host.wait(60000ms)) host.kill(9);
    }
}

BENCHMARK(BM_CallFloodReadingAnswers)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CallFloodNeverReading)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
