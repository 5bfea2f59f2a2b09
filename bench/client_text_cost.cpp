// What a client's texts waiting for the page cost the host, per MiB that the bound on them counts:
// a handshaken client sends frames as fast as it can to a played page that takes none, until the
// host stops reading from it (a write that waits 5 s) or it has sent kMaxTinyFrames. Once with
// 1-byte frames, beside a baseline of 1 MiB frames in the same run, each in a fresh host; prints
// the host's resident growth per MiB counted for each and their ratio.
//
// The bound counts 128 MiB per connection when the host stopped reading; a host that did not stop
// counted, at most, what the client sent (its bytes). Figures in MiB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"
#include "e2e/support/process_memory.h"

namespace {

using namespace std::chrono_literals;
using test_client::FrameClient;

const std::string kParentNonce = "ClientTextCostParentNonce0123456";
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kBoundMiB = 128;  // per connection
constexpr size_t kMaxTinyFrames = 6'000'000;

struct Flooded {
    double growth_mib = 0;  // resident, once the client stopped sending
    double sent_mib = 0;
    size_t frames = 0;
    bool paused = false;  // the host stopped reading before the client stopped sending
    // Resident growth per MiB the bound counted.
    double per_counted_mib() const { return growth_mib / (paused ? kBoundMiB : sent_mib); }
};

// A fresh host with its main page played, one handshaken client flooding it with frames of `size`.
std::optional<Flooded> flood(size_t size, size_t max_frames) {
    e2e::PageChannel channel;
    e2e::HostProcess host(e2e::page_host_options(channel, {"--transport", "tcp"}));
    auto page = channel.accept_label("main", 10000ms);
    if (!page || !page->read_load() || !page->call("get_platform_type")) return std::nullopt;
    uint16_t port = 0;
    for (int i = 0; i < 3; ++i) {
        auto line = host.read_stdout_line(10000ms);
        if (!line) return std::nullopt;
        auto record = nlohmann::json::parse(*line, nullptr, false);
        if (record.is_object() && record["type"] == "port")
            port = static_cast<uint16_t>(std::stoi(record["value"].get<std::string>()));
    }
    if (port == 0 || !host.write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n")) return std::nullopt;
    const int64_t poll = page->invoke("get_message_for_webview", {{"workerId", "w1"}});
    auto client = FrameClient::connect(test_client::Kind::Tcp, port);
    if (!client || !client->send_frame(test_client::handshake_request("c", kParentNonce))) return std::nullopt;
    if (!page->await_answer(poll, 10000ms)) return std::nullopt;
    page->emit("message-for-tcp-socket",
               R"({"id":"c","action":"connect","type":"response","data":{"status":"success","data":{}}})");
    if (!client->read_frame()) return std::nullopt;
    const double idle = static_cast<double>(e2e::resident_mib(host.pid()).value_or(0));

    // About 64 KiB a write.
    const std::string frame = FrameClient::prefix(static_cast<uint32_t>(size)) + std::string(size, '7');
    const size_t per_write = std::max<size_t>(1, 64 * 1024 / frame.size());
    std::string burst;
    for (size_t i = 0; i < per_write; ++i) burst += frame;
    client->set_timeout(5000);
    Flooded out;
    while (out.frames < max_frames && client->send_raw(burst)) out.frames += per_write;
    out.paused = out.frames < max_frames;
    out.sent_mib = static_cast<double>(out.frames * size) / kMiB;
    out.growth_mib = static_cast<double>(e2e::resident_mib(host.pid()).value_or(0)) - idle;
    host.close_stdin();
    if (!host.wait(60000ms)) host.kill(9);
    return out;
}

void BM_OneByteFramesBesideLargeFrames(benchmark::State& state) {
    for (auto _ : state) {
        auto tiny = flood(1, kMaxTinyFrames);
        auto large = flood(1024 * 1024, 1024);
        if (!tiny || !large) return state.SkipWithError("the host or its page did not start");
        state.counters["tiny_paused"] = tiny->paused;
        state.counters["tiny_frames"] = static_cast<double>(tiny->frames);
        state.counters["tiny_growth_MiB"] = tiny->growth_mib;
        state.counters["tiny_per_counted_MiB"] = tiny->per_counted_mib();
        state.counters["large_paused"] = large->paused;
        state.counters["large_growth_MiB"] = large->growth_mib;
        state.counters["large_per_counted_MiB"] = large->per_counted_mib();
        state.counters["ratio"] = tiny->per_counted_mib() / large->per_counted_mib();
        std::printf(
            "resident growth per MiB counted: 1-byte frames %.2f (%s after %zu frames), 1 MiB frames %.2f; "
            "ratio %.2f\n",
            tiny->per_counted_mib(), tiny->paused ? "paused" : "still reading", tiny->frames, large->per_counted_mib(),
            tiny->per_counted_mib() / large->per_counted_mib());
    }
}

BENCHMARK(BM_OneByteFramesBesideLargeFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
