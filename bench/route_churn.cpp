// What the host keeps for companion connections that have gone and for what clients noted, through
// the built host with its main page played (TCP):
// - idle churn: connections without the nonce, each made and reset, from four threads for 20 s
//   while no message flows; the host's resident size idle, right after, 10 s later and after one
//   echo, and what each connection left held;
// - documents held: one handshaken client names a new 60 kB documentID in each request (each
//   answered); the growth per documentID over the first 1,000, and after 4,000;
// - echo during churn: another client's echo every 0.2 s while connections churn for 15 s, with
//   200,000 small documentIDs named by a first client, beside a baseline without them in the same
//   run (a fresh host); the worst and the median echo and their ratio;
// - reset with answers in flight: clients that send many requests and reset before the page,
//   answering late, has answered them; the resident size at rest, at the peak and after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/connection_churn.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"
#include "e2e/support/process_memory.h"

namespace {

using namespace std::chrono_literals;
using test_client::FrameClient;
using Clock = std::chrono::steady_clock;

const std::string kParentNonce = "RouteChurnBenchParentNonce012345";

std::string success_for(const std::string& id) {
    return R"({"id":")" + id + R"(","action":"a","type":"response","data":{"status":"success"}})";
}

// A fresh host with its main page played, ready for clients.
struct Host {
    e2e::PageChannel channel;
    std::unique_ptr<e2e::HostProcess> process;
    std::unique_ptr<e2e::PageConnection> page;
    uint16_t port = 0;

    bool start() {
        process = std::make_unique<e2e::HostProcess>(e2e::page_host_options(channel, {"--transport", "tcp"}));
        page = channel.accept_label("main", 10000ms);
        if (!page || !page->read_load() || !page->call("get_platform_type")) return false;
        for (int i = 0; i < 3; ++i) {
            auto line = process->read_stdout_line(10000ms);
            if (!line) return false;
            auto record = nlohmann::json::parse(*line, nullptr, false);
            if (record.is_object() && record["type"] == "port")
                port = static_cast<uint16_t>(std::stoi(record["value"].get<std::string>()));
        }
        return port != 0 && process->write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n");
    }
    ~Host() {
        if (!process) return;
        process->close_stdin();
        if (!process->wait(60000ms)) process->kill(9);
    }
    std::optional<std::string> next_text() {
        const int64_t poll = page->invoke("get_message_for_webview", {{"workerId", "w1"}});
        auto answer = page->await_answer(poll, 10000ms);
        if (!answer || (*answer)["status"] != "ok") return std::nullopt;
        return (*answer)["data"].get<std::string>();
    }
    void answer(const std::string& id) { page->emit("message-for-tcp-socket", success_for(id)); }
    std::unique_ptr<FrameClient> client(const std::string& id) {
        auto c = FrameClient::connect(test_client::Kind::Tcp, port);
        if (!c || !c->send_frame(test_client::handshake_request(id, kParentNonce)) || !next_text()) return nullptr;
        answer(id);
        if (!c->read_frame()) return nullptr;
        return c;
    }
    // A request and its answer; the time it took, or nullopt.
    std::optional<double> round_trip_ms(FrameClient& c, const std::string& id, const std::string& data = "null") {
        const auto start = Clock::now();
        if (!c.send_frame(R"({"id":")" + id + R"(","action":"a","type":"request","data":)" + data + "}")) return {};
        if (!next_text()) return {};
        answer(id);
        if (!c.read_frame()) return {};
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    double resident_mib() const { return static_cast<double>(e2e::resident_mib(process->pid()).value_or(0)); }
};

// Connections made and reset from four threads until `stop`; counts them.
struct Churn {
    std::atomic<bool> stop{false};
    std::atomic<size_t> made{0};
    std::vector<std::thread> threads;
    explicit Churn(uint16_t port) {
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([this, port] {
                while (!stop) made += e2e::connect_and_reset(port) ? 1 : 0;
            });
    }
    size_t finish() {
        stop = true;
        for (auto& t : threads) t.join();
        return made;
    }
};

void BM_IdleChurn(benchmark::State& state) {
    for (auto _ : state) {
        Host host;
        if (!host.start()) return state.SkipWithError("the host or its page did not start");
        auto client = host.client("idle");
        if (!client) return state.SkipWithError("no client");
        std::this_thread::sleep_for(1s);
        const double idle = host.resident_mib();
        Churn churn(host.port);
        std::this_thread::sleep_for(20s);
        const size_t made = churn.finish();
        std::this_thread::sleep_for(500ms);  // the last resets reach the host
        const double after = host.resident_mib();
        std::this_thread::sleep_for(10s);
        const double later = host.resident_mib();
        (void)host.round_trip_ms(*client, "echo");
        const double echoed = host.resident_mib();
        state.counters["connections"] = static_cast<double>(made);
        state.counters["idle_MiB"] = idle;
        state.counters["after_churn_MiB"] = after;
        state.counters["10s_later_MiB"] = later;
        state.counters["after_echo_MiB"] = echoed;
        std::printf(
            "idle churn: %zu connections in 20 s; resident idle %.0f MiB, after %.0f, 10 s later %.0f, after one "
            "echo %.0f; held per connection %.0f bytes\n",
            made, idle, after, later, echoed, (later - idle) * 1024 * 1024 / static_cast<double>(made));
    }
}

void BM_DocumentsHeld(benchmark::State& state) {
    for (auto _ : state) {
        Host host;
        if (!host.start()) return state.SkipWithError("the host or its page did not start");
        auto client = host.client("docs");
        if (!client) return state.SkipWithError("no client");
        const double idle = host.resident_mib();
        double at_1000 = 0;
        for (int i = 0; i < 4000; ++i) {
            const std::string data = R"({"documentID":"D)" + std::to_string(i) + std::string(60000, 'd') + R"("})";
            if (!host.round_trip_ms(*client, "q" + std::to_string(i), data))
                return state.SkipWithError("a request was not answered");
            if (i == 999) at_1000 = host.resident_mib();
        }
        const double at_4000 = host.resident_mib();
        client.reset();
        std::this_thread::sleep_for(5s);
        const double closed = host.resident_mib();
        state.counters["per_document_KiB"] = (at_1000 - idle) * 1024 / 1000;
        state.counters["growth_4000_MiB"] = at_4000 - idle;
        state.counters["growth_5s_after_close_MiB"] = closed - idle;
        std::printf(
            "documents held: %.1f KiB of resident growth per 60 kB documentID (first 1,000); %.0f MiB over idle "
            "after 4,000; %.0f MiB 5 s after the client closed\n",
            (at_1000 - idle) * 1024 / 1000, at_4000 - idle, closed - idle);
    }
}

struct Echoes {
    double p50 = 0;
    double worst = 0;
    size_t lost = 0;
    size_t churned = 0;
};

// Another client's echo every 0.2 s during 15 s of churn, after `documents` small documentIDs.
std::optional<Echoes> echo_during_churn(size_t documents) {
    Host host;
    if (!host.start()) return std::nullopt;
    auto namer = host.client("namer");
    auto echo = host.client("echo");
    if (!namer || !echo) return std::nullopt;
    // The namer's requests are taken by the page and left unanswered: their ids stay noted too.
    std::thread sender([&] {
        for (size_t i = 0; i < documents; ++i)
            (void)namer->send_frame(R"({"id":"n)" + std::to_string(i) +
                                    R"(","action":"open","type":"request","data":{"documentID":"doc-)" +
                                    std::to_string(i) + R"("}})");
    });
    for (size_t i = 0; i < documents; ++i)
        if (!host.next_text()) break;
    sender.join();
    Churn churn(host.port);
    std::vector<double> times;
    Echoes out;
    const auto end = Clock::now() + 15s;
    for (int i = 0; Clock::now() < end; ++i) {
        auto took = host.round_trip_ms(*echo, "e" + std::to_string(i));
        if (took) {
            times.push_back(*took);
        } else {
            ++out.lost;
            break;  // the page's poll gave up (10 s): the relay is stalled
        }
        std::this_thread::sleep_for(200ms);
    }
    out.churned = churn.finish();
    if (times.empty()) return out;
    std::sort(times.begin(), times.end());
    out.p50 = times[times.size() / 2];
    out.worst = times.back();
    return out;
}

void BM_EchoDuringChurnWithLargeTable(benchmark::State& state) {
    for (auto _ : state) {
        auto baseline = echo_during_churn(0);
        auto table = echo_during_churn(200000);
        if (!baseline || !table) return state.SkipWithError("the host or its page did not start");
        state.counters["table_worst_ms"] = table->worst;
        state.counters["table_p50_ms"] = table->p50;
        state.counters["table_lost"] = static_cast<double>(table->lost);
        state.counters["baseline_worst_ms"] = baseline->worst;
        state.counters["ratio_worst"] = table->worst / baseline->worst;
        std::printf(
            "echo during churn: with 200,000 documentIDs p50 %.2f ms, worst %.2f ms, %zu not answered within 10 s "
            "(%zu connections churned); without them p50 %.2f ms, worst %.2f ms (%zu churned); worst ratio %.2f\n",
            table->p50, table->worst, table->lost, table->churned, baseline->p50, baseline->worst, baseline->churned,
            table->worst / baseline->worst);
    }
}

// Rounds of 100 clients, each sending 300 requests that name new 1 KiB documentIDs and resetting
// 2 s after its last, while the page takes their texts as they come and answers each request 3 s
// after taking it: the answers are in flight when the clients go. Two rounds, one right after the
// other; the host's resident size at rest, at its peak, 1 s after the last client went, 1 s after
// the page took the last of their texts, and 20 s after the last client went.
void BM_ResetWithAnswersInFlight(benchmark::State& state) {
    constexpr size_t kClients = 100;
    constexpr size_t kRequests = 300;
    for (auto _ : state) {
        Host host;
        if (!host.start()) return state.SkipWithError("the host or its page did not start");
        std::this_thread::sleep_for(1s);
        const double rest = host.resident_mib();
        size_t sent = 0;
        double after_1s = 0;
        double after_taken = 0;
        double after_20s = 0;
        {
            e2e::LatePage page(*host.page, 3s);
            for (int round = 0; round < 2; ++round)
                sent += e2e::reset_with_answers_in_flight(host.port, kParentNonce, kClients, kRequests, 1024, 2s);
            const auto gone = Clock::now();
            std::this_thread::sleep_for(1s);
            after_1s = host.resident_mib();
            if (!page.wait_taken(2 * kClients * (kRequests + 1), 30s))
                return state.SkipWithError("the page did not get every text");
            std::this_thread::sleep_for(1s);
            after_taken = host.resident_mib();
            std::this_thread::sleep_until(gone + 20s);
            after_20s = host.resident_mib();
            state.counters["answered"] = static_cast<double>(page.answered());
        }
        const double peak = static_cast<double>(e2e::peak_resident_mib(host.process->pid()).value_or(0));
        state.counters["clients"] = static_cast<double>(sent);
        state.counters["rest_MiB"] = rest;
        state.counters["peak_MiB"] = peak;
        state.counters["1s_after_MiB"] = after_1s;
        state.counters["1s_after_taken_MiB"] = after_taken;
        state.counters["20s_after_MiB"] = after_20s;
        std::printf(
            "reset with answers in flight: %zu of %zu clients sent all; resident at rest %.0f MiB, peak %.0f, 1 s "
            "after the last went %.0f, 1 s after the page took their last text %.0f, 20 s after they went %.0f (%.0f "
            "MiB above rest)\n",
            sent, 2 * kClients, rest, peak, after_1s, after_taken, after_20s, after_20s - rest);
    }
}

BENCHMARK(BM_IdleChurn)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DocumentsHeld)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_EchoDuringChurnWithLargeTable)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ResetWithAnswersInFlight)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
