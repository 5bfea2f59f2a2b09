// A page that sends the host what it must not keep: listen requests with large event names,
// refused for its origin or for the name's length. The figures are the host's resident memory
// before and after (in MiB); the names sent add up to `sent_MiB`.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

constexpr int kListens = 300;
constexpr size_t kNameBytes = 1 << 20;

double rss_mib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return -1;
}

// origin: the page's; the names are refused for it, or (the application's own) for their length.
void BM_RefusedListensWithLargeNames(benchmark::State& state, std::string origin) {
    for (auto _ : state) {
        e2e::PageChannel channel;
        e2e::HostProcess host(e2e::page_host_options(channel, {"--transport", "tcp"}));
        auto page = channel.accept_label("main", std::chrono::milliseconds(10000));
        if (!page || !page->read_load()) return state.SkipWithError("the main page never connected");
        if (!page->call("get_platform_type")) return state.SkipWithError("the host never answered");
        const double before = rss_mib(host.pid());
        for (int i = 0; i < kListens; ++i) {
            const std::string id = std::to_string(1000 + i);
            std::string line = R"({"kind":"invoke","id":)" + id + R"(,"command":"plugin:event|listen","origin":)" +
                               nlohmann::json(origin).dump() + R"(,"args":{"event":")";
            line.append(kNameBytes, static_cast<char>('a' + i % 26));
            line += id + R"("}})";
            if (!page->send_text(std::move(line))) return state.SkipWithError("the page link closed");
            auto answer = page->await_answer(1000 + i);
            if (!answer || (*answer)["status"] != "error") return state.SkipWithError("a listen was not refused");
        }
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_MiB"] = rss_mib(host.pid());
        state.counters["sent_MiB"] = static_cast<double>(kListens) * static_cast<double>(kNameBytes) / (1 << 20);
        host.close_stdin();
        host.wait(std::chrono::milliseconds(10000));
    }
}

BENCHMARK_CAPTURE(BM_RefusedListensWithLargeNames, another_origin, std::string("https://evil.example"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RefusedListensWithLargeNames, the_applications_origin, std::string("vellorane://localhost"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
