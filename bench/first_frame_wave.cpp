// Connections that announce the largest first frame and send 16 bytes of it, thousands at once,
// against the built host over plain TCP. The figures: an honest client's handshake (connect,
// first frame, the page's answer back), the longest of 15 in a row, with no wave (the baseline)
// and right after the wave has opened its connections, and their ratio; the host's resident memory idle, during the
// wave and after its connections have gone (in MiB).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/process_memory.h"

namespace {

using test_client::FrameClient;
using test_client::Kind;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "FirstFrameWaveParentNonce0123456";
constexpr size_t kWave = 8400;  // more than the room of all frames together holds announcements for
constexpr int kHandshakes = 15;

// The longest of honest handshakes in a row, in ms; negative when one failed.
double handshake_ms(e2e::CompanionHost& host, const std::string& prefix) {
    std::vector<double> times;
    for (int i = 0; i < kHandshakes; ++i) {
        auto start = Clock::now();
        auto client = host.handshaken(prefix + std::to_string(i), 60000);
        if (!client) return -1;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return *std::max_element(times.begin(), times.end());
}

void BM_HonestHandshakeDuringAWaveWithoutTheNonce(benchmark::State& state) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < kWave + 1024) return state.SkipWithError("too few descriptors allowed");
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    for (auto _ : state) {
        e2e::CompanionHost host(Kind::Tcp, kNonce);
        if (!host.announce().empty()) return state.SkipWithError("the host did not start");
        const pid_t pid = host.process().pid();
        const double baseline = handshake_ms(host, "baseline");
        const double idle = double(e2e::resident_mib(pid).value_or(0));
        const size_t idle_sockets = e2e::open_sockets(pid);

        std::vector<std::unique_ptr<FrameClient>> wave;
        for (size_t i = 0; i < kWave; ++i) {
            auto client = FrameClient::connect(Kind::Tcp, host.port(), 30000);
            if (!client || !client->send_raw(FrameClient::prefix(64 * 1024) + R"({"id":"wave",")"))
                return state.SkipWithError("a connection of the wave failed");
            wave.push_back(std::move(client));
        }
        const double during_wave = handshake_ms(host, "during");
        const double during = double(e2e::resident_mib(pid).value_or(0));
        wave.clear();
        const auto guard = Clock::now() + std::chrono::seconds(90);
        while (e2e::open_sockets(pid) > idle_sockets && Clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto last = host.handshaken("after", 60000);  // also lets the listener forget the wave's routes
        const double after = double(e2e::resident_mib(pid).value_or(0));

        state.counters["handshake_ms_baseline"] = baseline;
        state.counters["handshake_ms_during_wave"] = during_wave;
        state.counters["handshake_ratio"] = baseline > 0 ? during_wave / baseline : -1;
        state.counters["rss_MiB_idle"] = idle;
        state.counters["rss_MiB_during_wave"] = during;
        state.counters["rss_MiB_after_wave"] = after;
        host.process().close_stdin();
        host.process().wait(std::chrono::milliseconds(10000));
    }
}

BENCHMARK(BM_HonestHandshakeDuringAWaveWithoutTheNonce)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
