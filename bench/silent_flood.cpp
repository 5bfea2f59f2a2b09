// Silent connections without the nonce, more than the host's descriptors at the usual soft limit
// of 1,024, against the built host over plain TCP. The figures: an honest client's handshake
// (connect, first frame, the page's answer back), the longest of 3 in a row, with no flood (the
// baseline) and right after the flood has opened its connections, their ratio, and how many of
// the 3 were answered within 20 s; with the system's hard limit (the host may raise its own), and
// with a hard limit of 1,024 too (the host must make room). PELLORY_BENCH_HOST names another build of the host to
// measure (an older one, for a figure before a change).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"

namespace {

using test_client::FrameClient;
using test_client::Kind;
using Clock = std::chrono::steady_clock;

const std::string kNonce = "SilentFloodParentNonce0123456789";
constexpr size_t kFlood = 1500;
constexpr unsigned long kUsualSoftLimit = 1024;
constexpr int kHandshakes = 3;
constexpr int kHonestWaitMs = 20000;

struct Handshakes {
    double longest_ms = 0;  // of those answered
    int answered = 0;
};

// One honest handshake: connect, first frame, the page's answer back, within kHonestWaitMs; the
// page answers whatever reaches it meanwhile (a late earlier handshake too).
bool honest_handshake(e2e::CompanionHost& host, const std::string& id) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHonestWaitMs);
    auto left = [&] {
        return std::max(std::chrono::milliseconds(1),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    auto client = FrameClient::connect(Kind::Tcp, host.port(), kHonestWaitMs);
    const std::string request = test_client::handshake_request(id, kNonce);
    if (!client || !client->send_frame(request)) return false;
    while (Clock::now() < deadline) {
        auto text = host.next_client_text(left());
        if (!text) return false;
        host.answer(*text);
        if (*text != request) continue;
        client->set_timeout(int(left().count()));
        return client->read_frame().has_value();
    }
    return false;
}

Handshakes honest_handshakes(e2e::CompanionHost& host, const std::string& prefix) {
    Handshakes out;
    for (int i = 0; i < kHandshakes; ++i) {
        auto start = Clock::now();
        if (!honest_handshake(host, prefix + std::to_string(i))) continue;
        ++out.answered;
        out.longest_ms =
            std::max(out.longest_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return out;
}

void BM_HonestHandshakeDuringASilentFloodAtTheUsualLimit(benchmark::State& state) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < kFlood + 1024) return state.SkipWithError("too few descriptors allowed");
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const char* other = std::getenv("PELLORY_BENCH_HOST");
    for (auto _ : state) {
        e2e::CompanionHost host(Kind::Tcp, kNonce, {}, [&](e2e::HostOptions& options) {
            const bool at_hard = state.range(0) != 0;
            options.descriptor_limit = {kUsualSoftLimit, at_hard ? kUsualSoftLimit : limit.rlim_max};
            if (other && *other) options.binary = other;
        });
        if (!host.announce().empty()) return state.SkipWithError("the host did not start");
        const Handshakes baseline = honest_handshakes(host, "baseline");

        std::vector<std::unique_ptr<FrameClient>> flood;
        for (size_t i = 0; i < kFlood; ++i) {
            auto client = FrameClient::connect_raw(host.port(), 30000);
            if (!client) return state.SkipWithError("a connection of the flood failed");
            flood.push_back(std::move(client));
        }
        const Handshakes during = honest_handshakes(host, "during");

        state.counters["handshake_ms_baseline"] = baseline.longest_ms;
        state.counters["handshake_ms_during_flood"] = during.longest_ms;
        state.counters["handshake_ratio"] = baseline.longest_ms > 0 ? during.longest_ms / baseline.longest_ms : -1;
        state.counters["answered_during_flood"] = during.answered;
        state.counters["answered_of"] = kHandshakes;
        flood.clear();
        host.process().close_stdin();
        host.process().wait(std::chrono::milliseconds(10000));
    }
}

BENCHMARK(BM_HonestHandshakeDuringASilentFloodAtTheUsualLimit)
    ->ArgName("hard_limit_1024")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
