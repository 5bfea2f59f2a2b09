// Document server throughput, latency and memory, in-process over loopback:
// - round trips per second of 1 KiB messages client -> page -> client for each transport,
//   beside an echo server over the same framing and transport (the ratio shows the cost of
//   routing through the page);
// - p50/p99 round-trip latency with 100 concurrent clients;
// - resident memory per idle connection with 1,000 connections open.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "bridges/document_api/document_server.h"
#include "bridges/document_api/frame_reader.h"
#include "bridges/document_api/framing.h"
#include "bridges/document_api/plain_stream.h"
#include "bridges/document_api/portable_tls.h"
#include "bridges/document_api/system_tls.h"
#include "e2e/support/frame_client.h"
#include "support/runtime.h"

namespace {

namespace ds = pellory_host::document_api::document_server;
using test_client::FrameClient;
using test_client::Kind;

const std::string kNonce = "BenchNonceBenchNonceBenchNonce12";

ds::Transport transport_of(Kind kind) { return *ds::parse_transport(test_client::kind_name(kind)); }

std::string payload_of(size_t size) { return std::string(size, 'x'); }

std::string request(const std::string& id, const std::string& payload) {
    return R"({"id":")" + id + R"(","action":"bench","type":"request","data":{"p":")" + payload + "\"}}";
}

// The document server with a page that answers every request at once.
class RelayServer {
public:
    explicit RelayServer(Kind kind) : runtime_(4) {
        auto [nonce_tx, nonce_rx] = support::channel::oneshot<std::string>();
        auto [page_tx, page_rx] = support::channel::unbounded<std::string>();
        auto [text_tx, text_rx] = support::channel::unbounded<std::string>();
        auto [drop_tx, drop_rx] = support::channel::unbounded<ds::DropAllSignal>();
        drop_ = std::move(drop_tx);
        ds::Services services;
        services.write_record = [this](const pellory_host::stdio_api::StdioMessage& record) {
            using Type = pellory_host::stdio_api::StdioMessageType;
            if (record.type == Type::Port) port_ = static_cast<uint16_t>(std::stoi(record.value));
            if (record.type == Type::Nonce || record.type == Type::CertThumbprint) ready_.fetch_add(1);
        };
        ds::DocumentServer config;
        config.transport = transport_of(kind);
        ds::start(runtime_.executor(), config,
                  ds::Links{std::move(nonce_rx), std::move(page_rx), std::move(text_tx), std::move(drop_rx)},
                  std::move(services));
        (void)std::move(nonce_tx).send(kNonce);
        int wanted = kind == Kind::Tcp ? 1 : 2;
        while (ready_.load() < wanted) std::this_thread::yield();
        page_ = std::thread([this, rx = std::move(text_rx), tx = std::move(page_tx)]() mutable {
            while (!stop_.load()) {
                auto text = rx.recv_blocking(std::chrono::milliseconds(50));
                if (!text) continue;
                auto message = nlohmann::json::parse(*text);
                std::string reply = R"({"id":")" + message["id"].get<std::string>() +
                                    R"(","action":"bench","type":"response","data":{"status":"success","data":{"p":)" +
                                    message["data"]["p"].dump() + "}}}";
                (void)tx.send(std::move(reply));
            }
        });
    }
    ~RelayServer() {
        stop_.store(true);
        page_.join();
        runtime_.shutdown();
    }
    uint16_t port() const { return port_; }

private:
    support::Runtime runtime_;
    std::atomic<uint16_t> port_{0};
    std::atomic<int> ready_{0};
    std::atomic<bool> stop_{false};
    support::channel::Sender<ds::DropAllSignal> drop_;
    std::thread page_;
};

// An echo server over the same framing and transport, without the page in between.
class EchoServer {
public:
    explicit EchoServer(Kind kind) : runtime_(4), acceptor_(runtime_.context()) {
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        if (kind == Kind::OpenSsl) system_ = std::move(*pellory_host::document_api::system_tls::prepare({}));
        if (kind == Kind::Gnutls) portable_ = std::move(*pellory_host::document_api::portable_tls::prepare({}));
        asio::co_spawn(runtime_.context(), accept_loop(kind), asio::detached);
    }
    ~EchoServer() { runtime_.shutdown(); }
    uint16_t port() const { return port_; }

private:
    asio::awaitable<void> accept_loop(Kind kind) {
        while (true) {
            auto socket = co_await acceptor_.async_accept(asio::use_awaitable);
            socket.set_option(asio::ip::tcp::no_delay(true));
            asio::co_spawn(runtime_.context(), serve(kind, std::move(socket)), asio::detached);
        }
    }
    asio::awaitable<void> serve(Kind kind, asio::ip::tcp::socket socket) {
        std::unique_ptr<pellory_host::document_api::byte_stream::ByteStream> stream;
        if (kind == Kind::Tcp) stream = pellory_host::document_api::plain_stream::make_plain_stream(std::move(socket));
        if (kind == Kind::OpenSsl) {
            auto s = co_await pellory_host::document_api::system_tls::accept(system_.acceptor, std::move(socket));
            if (!s) co_return;
            stream = std::move(*s);
        }
        if (kind == Kind::Gnutls) {
            auto s = co_await pellory_host::document_api::portable_tls::accept(portable_.config, std::move(socket));
            if (!s) co_return;
            stream = std::move(*s);
        }
        while (true) {
            unsigned char prefix[4];
            if (co_await pellory_host::document_api::frame_reader::read_prefix(*stream, prefix)) co_return;
            std::string body;
            if (co_await pellory_host::document_api::frame_reader::read_body(
                    *stream, pellory_host::document_api::framing::decode_length(prefix), body))
                co_return;
            auto frame = pellory_host::document_api::framing::encode_frame(body);
            if (co_await stream->write_all(asio::buffer(frame))) co_return;
        }
    }

    support::Runtime runtime_;
    asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    pellory_host::document_api::system_tls::Prepared system_;
    pellory_host::document_api::portable_tls::Prepared portable_;
};

std::unique_ptr<FrameClient> relay_client(Kind kind, uint16_t port, int n) {
    auto client = FrameClient::connect(kind, port);
    if (!client) return nullptr;
    client->send_frame(test_client::handshake_request("hello" + std::to_string(n), kNonce));
    if (!client->read_frame()) return nullptr;
    return client;
}

void RoundTrips(benchmark::State& state, Kind kind, bool through_page) {
    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<EchoServer> echo;
    std::unique_ptr<FrameClient> client;
    if (through_page) {
        relay = std::make_unique<RelayServer>(kind);
        client = relay_client(kind, relay->port(), 0);
    } else {
        echo = std::make_unique<EchoServer>(kind);
        client = FrameClient::connect(kind, echo->port());
    }
    if (!client) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string payload = payload_of(1024 - 80);
    uint64_t n = 0;
    for (auto _ : state) {
        client->send_frame(request("m" + std::to_string(n++), payload));
        if (!client->read_frame()) {
            state.SkipWithError("round trip failed");
            return;
        }
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// Each of `clients` threads does round trips through the page; latencies of all of them.
void ConcurrentLatency(benchmark::State& state, Kind kind) {
    constexpr int kClients = 100;
    constexpr int kTripsPerClient = 50;
    RelayServer relay(kind);
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(relay_client(kind, relay.port(), i));
        if (!clients.back()) {
            state.SkipWithError("no connection");
            return;
        }
    }
    const std::string payload = payload_of(1024 - 80);
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<std::vector<double>> per(kClients);
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i) {
            threads.emplace_back([&, i] {
                for (int k = 0; k < kTripsPerClient; ++k) {
                    auto start = std::chrono::steady_clock::now();
                    clients[static_cast<size_t>(i)]->send_frame(request(
                        "c" + std::to_string(i) + "-" + std::to_string(k) + "-" + std::to_string(all.size()), payload));
                    if (!clients[static_cast<size_t>(i)]->read_frame()) return;
                    per[static_cast<size_t>(i)].push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
                }
            });
        }
        for (auto& t : threads) t.join();
        for (auto& v : per) all.insert(all.end(), v.begin(), v.end());
    }
    std::sort(all.begin(), all.end());
    if (all.empty()) return;
    state.counters["p50_us"] = all[all.size() / 2];
    state.counters["p99_us"] = all[all.size() * 99 / 100];
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void IdleConnections(benchmark::State& state, Kind kind) {
    constexpr int kConnections = 1000;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    for (auto _ : state) {
        RelayServer relay(kind);
        long before = resident_kib();
        std::vector<std::unique_ptr<FrameClient>> clients;
        for (int i = 0; i < kConnections; ++i) {
            clients.push_back(relay_client(kind, relay.port(), i));
            if (!clients.back()) {
                state.SkipWithError("no connection");
                return;
            }
        }
        long after = resident_kib();
        state.counters["rss_kib_total"] = static_cast<double>(after - before);
        state.counters["rss_bytes_per_connection"] = 1024.0 * static_cast<double>(after - before) / kConnections;
    }
}

BENCHMARK_CAPTURE(RoundTrips, tcp_via_page, Kind::Tcp, true)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrips, tcp_echo, Kind::Tcp, false)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrips, tls_via_page, Kind::OpenSsl, true)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrips, tls_echo, Kind::OpenSsl, false)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrips, portable_tls_via_page, Kind::Gnutls, true)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrips, portable_tls_echo, Kind::Gnutls, false)->UseRealTime();
BENCHMARK_CAPTURE(ConcurrentLatency, tcp, Kind::Tcp)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(ConcurrentLatency, tls, Kind::OpenSsl)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(ConcurrentLatency, portable_tls, Kind::Gnutls)->Iterations(1)->UseRealTime();
// Client state lives in the same process; the plain TCP client holds only a descriptor.
BENCHMARK_CAPTURE(IdleConnections, tcp, Kind::Tcp)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
