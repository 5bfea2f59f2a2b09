// The relay as its users meet it: the built binary started as its parent would, a played page on
// the page channel answering every client request through its long poll, and companion clients
// over the real transports. Beside it, in the same run, an echo server in its own process with
// the same framing and the same TLS. Prints, for both:
// - round trips per second and p50/p99 latency with 1, 10 and 100 clients (~1 KiB requests);
// - resident memory per idle connection for each transport, each in a fresh host process;
// - time and peak memory above the idle level for one 1 MiB and one 32 MiB frame, with the
//   played page's own share of the time (its JSON work on the message, not its reading of the
//   line), also as a ratio to the echo's whole time;
// and the ratios against the goals. First of all, with TLS, the host with its real front end in
// the web engine under a virtual display beside the played page and the echo, alternating, as
// medians of a few runs: round trips per second and latency with 1 and 100 clients, CPU time and
// context switches per round trip of each process (the host, the engine's web and network
// processes, the echo server), one 32 MiB frame's time and peak memory of all those processes
// together, and the time from the host's start to its first handshake answered.
// Figures are noisy on a shared machine: run it a few times.
//
// Usage: bench_relay [seconds per throughput case, default 3] [engine|played|load|idle|big: only that part]
//                    [runs of the engine comparison, default 3]

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/ssl.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/document_api/json_text.h"
#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/virtual_display.h"
#include "harness/process_tree.h"
#include "support/json_reader.h"
#include "support/json_write.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using test_client::FrameClient;
using test_client::Kind;
using namespace std::chrono_literals;

const std::string kParentNonce = "BenchParentNonceBenchParentNonce";

// ---- the echo server, in a child process so that its memory is its own -------------------

struct EchoPorts {
    uint16_t tcp = 0;
    uint16_t tls = 0;
};

void make_certificate(asio::ssl::context& context) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(context.native_handle(), cert);
    SSL_CTX_use_PrivateKey(context.native_handle(), key);
    X509_free(cert);
    EVP_PKEY_free(key);
}

template <class Stream>
asio::awaitable<void> echo_frames(Stream& stream) {
    auto token = asio::experimental::as_tuple(asio::use_awaitable);
    unsigned char prefix[4];
    std::string frame;
    for (;;) {
        auto [e1, n1] = co_await asio::async_read(stream, asio::buffer(prefix, 4), token);
        if (e1) co_return;
        uint32_t n = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (uint32_t(prefix[3]) << 24);
        frame.resize(4 + size_t(n));
        std::memcpy(frame.data(), prefix, 4);
        auto [e2, n2] = co_await asio::async_read(stream, asio::buffer(frame.data() + 4, n), token);
        if (e2) co_return;
        auto [e3, n3] = co_await asio::async_write(stream, asio::buffer(frame), token);
        if (e3) co_return;
        if (frame.capacity() > 64 * 1024) std::string().swap(frame);
    }
}

asio::awaitable<void> serve_tcp(asio::ip::tcp::socket socket) {
    socket.set_option(asio::ip::tcp::no_delay(true));
    co_await echo_frames(socket);
}

asio::awaitable<void> serve_tls(asio::ip::tcp::socket socket, asio::ssl::context& context) {
    socket.set_option(asio::ip::tcp::no_delay(true));
    asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), context);
    auto [e] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                               asio::experimental::as_tuple(asio::use_awaitable));
    if (e) co_return;
    co_await echo_frames(stream);
}

asio::awaitable<void> accept_loop(asio::ip::tcp::acceptor& acceptor, asio::ssl::context* tls) {
    for (;;) {
        auto [e, socket] = co_await acceptor.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
        if (e) co_return;
        auto executor = acceptor.get_executor();
        if (tls) {
            asio::co_spawn(executor, serve_tls(std::move(socket), *tls), asio::detached);
        } else {
            asio::co_spawn(executor, serve_tcp(std::move(socket)), asio::detached);
        }
    }
}

[[noreturn]] void run_echo_server(int report_fd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    make_certificate(tls);
    asio::ip::tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
    asio::ip::tcp::acceptor tcp_acceptor(io, loopback);
    asio::ip::tcp::acceptor tls_acceptor(io, loopback);
    EchoPorts ports{tcp_acceptor.local_endpoint().port(), tls_acceptor.local_endpoint().port()};
    if (::write(report_fd, &ports, sizeof ports) != sizeof ports) _exit(1);
    ::close(report_fd);
    asio::co_spawn(io, accept_loop(tcp_acceptor, nullptr), asio::detached);
    asio::co_spawn(io, accept_loop(tls_acceptor, &tls), asio::detached);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        workers.emplace_back([&] { io.run(); });
    io.run();
    _exit(0);
}

struct EchoProcess {
    pid_t pid = -1;
    EchoPorts ports;
    ~EchoProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// ---- memory of a process -------------------------------------------------------------------

using bench_harness::peak_kib;
using bench_harness::reset_peak;
using bench_harness::rss_kib;
using bench_harness::status_kib;

// ---- the host with a played page -----------------------------------------------------------

// The page: polls for the next client text and answers each request with a response carrying
// the same id (the handshake's with a document), keeping one poll open while it answers.
class PlayedPage {
public:
    explicit PlayedPage(std::unique_ptr<e2e::PageConnection> page) : page_(std::move(page)) {
        thread_ = std::thread([this] { run(); });
    }
    ~PlayedPage() {
        stop_ = true;
        thread_.join();
    }
    // Seconds the page has spent on its own work: reading each answer, answering it, emitting.
    double busy_seconds() const { return static_cast<double>(busy_ns_.load()) / 1e9; }

private:
    // Works as a page's script would, with the engine's own JSON reading and writing: the lines'
    // texts are read and written in one pass each, not through a general document library.
    void run() {
        int64_t next_id = 1;
        auto poll = [&] {
            page_->send_text(R"({"kind":"invoke","label":"main","origin":"vellorane://localhost",)"
                             R"("command":"get_message_for_webview","args":{"workerId":"w1"},"id":)" +
                             std::to_string(next_id) + "}");
            return next_id++;
        };
        // As the front end does at its start, it listens to an event of its own, so that the host
        // serves page listeners while it relays.
        page_->send_text(R"({"kind":"invoke","label":"main","origin":"vellorane://localhost",)"
                         R"("command":"plugin:event|listen","args":{"event":"pellory://error","handler":1},"id":)" +
                         std::to_string(next_id++) + "}");
        int64_t pending = poll();
        while (!stop_) {
            auto line = page_->read_text(100ms);
            if (!line) continue;
            Busy busy(busy_ns_);
            Json answer;
            if (!support::json_reader::Reader(*line).read_value(answer, 0) || !answer.is_object() ||
                answer.value("kind", "") != "answer" || answer.value("id", int64_t{-1}) != pending)
                continue;
            pending = poll();
            if (answer["status"] != "ok" || !answer["data"].is_string()) continue;
            Json message;
            if (!support::json_reader::Reader(answer["data"].get_ref<const std::string&>()).read_value(message, 0) ||
                !message.is_object() || message.value("type", "") != "request")
                continue;
            message["type"] = "response";
            if (message.value("action", "") == "connect") {
                message["data"] = {{"status", "success"}, {"data", {{"documentID", "d"}}}};
            } else {
                message["data"]["status"] = "success";
            }
            answer = nullptr;  // a large message is not held three times
            const std::string text = pellory_host::document_api::json_text::to_text(message);
            message = nullptr;
            std::string emit;
            emit.reserve(text.size() + text.size() / 8 + 256);
            emit = R"({"kind":"emit","label":"main","origin":"vellorane://localhost",)"
                   R"("event":"message-for-tcp-socket","payload":)";
            support::json_write::write_string(emit, text);
            emit += "}";
            page_->send_text(std::move(emit));
        }
    }

    // Adds the time from its making to its end (the answer's line has been read by then: the
    // time of reading it in pieces as it arrives is not counted).
    struct Busy {
        explicit Busy(std::atomic<int64_t>& total) : total_(total), start_(Clock::now()) {}
        ~Busy() { total_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count(); }
        std::atomic<int64_t>& total_;
        Clock::time_point start_;
    };

    std::unique_ptr<e2e::PageConnection> page_;
    std::atomic<int64_t> busy_ns_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads a started host's records up to its port, hands it the parent's nonce and reads the
// records that follow it; the port.
uint16_t take_start_records(e2e::HostProcess& process, Kind transport) {
    auto port = process.read_stdout_line(20000ms);
    if (!port) throw std::runtime_error("the host announced no port");
    process.read_stdout_line(20000ms);  // "Listening on ..."
    process.read_stdout_line(20000ms);  // its nonce
    process.write_stdin(R"({"type":"nonce","value":")" + kParentNonce + "\"}\n");
    if (transport != Kind::Tcp) process.read_stdout_line(20000ms);  // the thumbprint
    return static_cast<uint16_t>(std::stoi(Json::parse(*port)["value"].get<std::string>()));
}

class Host {
public:
    explicit Host(Kind transport) {
        e2e::HostOptions options;
        options.unset_env = e2e::host_cli_variables();
        for (const char* name : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_TELEMETRY_LOG_URL",
                                 "PELLORY_TELEMETRY_METRICS_URL", "PELLORY_SENTRY_DSN"})
            options.unset_env.emplace_back(name);
        options.args = {"--transport", test_client::kind_name(transport)};
        options.env = {{"PELLORY_PAGE_CHANNEL", channel_.path()}};
        process_ = std::make_unique<e2e::HostProcess>(options);
        port_ = take_start_records(*process_, transport);
        auto main = channel_.accept_label("main", 20000ms);
        if (!main) throw std::runtime_error("the main page never connected");
        main->read_load();
        page_ = std::make_unique<PlayedPage>(std::move(main));
    }
    ~Host() { page_.reset(); }

    uint16_t port() const { return port_; }
    pid_t pid() const { return process_->pid(); }
    double page_busy_seconds() const { return page_->busy_seconds(); }

private:
    e2e::PageChannel channel_;
    std::unique_ptr<e2e::HostProcess> process_;
    std::unique_ptr<PlayedPage> page_;
    uint16_t port_ = 0;
};

// ---- clients -------------------------------------------------------------------------------

std::string request(const std::string& id, const std::string& payload) {
    return R"({"id":")" + id + R"(","action":"echo","type":"request","data":{"payload":")" + payload + "\"}}";
}

// The first frame a client sends: none to the echo; the host takes any request with the parent's
// nonce, which the played page answers; the real front end's connector wants its handshake.
enum class Hello { none, played, front_end };

std::string hello_frame(Hello hello, const std::string& id) {
    if (hello == Hello::played) return test_client::handshake_request(id, kParentNonce);
    return Json{{"id", id},
                {"type", "request"},
                {"action", "handshake"},
                {"data",
                 {{"client", "extension-safari"},
                  {"version", "1.0.0"},
                  {"protocolVersion", 0},
                  {"containerId", "container-1"},
                  {"options", {{"nonce", kParentNonce}}}}}}
        .dump();
}

// A connected client, past the host's nonce handshake unless it talks to the echo.
std::unique_ptr<FrameClient> open_client(Kind kind, uint16_t port, Hello hello, const std::string& id) {
    auto client = FrameClient::connect(kind, port, 30000);
    if (!client) return nullptr;
    if (hello != Hello::none) {
        if (!client->send_frame(hello_frame(hello, id))) return nullptr;
        if (!client->read_frame()) return nullptr;
    }
    return client;
}

// What the parent reads of the host's standard output once the host runs, so that the host never
// finds the pipe full: read and let go on a thread of its own.
class StdoutDrain {
public:
    explicit StdoutDrain(e2e::HostProcess& process)
        : thread_([this, &process] {
              while (!stop_) process.read_stdout_line(200ms);
          }) {}
    ~StdoutDrain() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The built binary with its real front end in the web engine, on a virtual display, started as
// its parent starts it: from its start to its first companion handshake answered, timed.
class EngineHost {
public:
    explicit EngineHost(const std::string& display) {
        e2e::HostOptions options;
        options.unset_env = e2e::host_cli_variables();
        for (const char* name : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_PAGE_CHANNEL", "PELLORY_DESKTOP_CHANNEL",
                                 "PELLORY_TELEMETRY_LOG_URL", "PELLORY_TELEMETRY_METRICS_URL", "PELLORY_SENTRY_DSN",
                                 "HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"})
            options.unset_env.emplace_back(name);
        options.args = {"--transport", test_client::kind_name(Kind::OpenSsl)};
        options.env = {{"DISPLAY", display}};
        const auto start = Clock::now();
        process_ = std::make_unique<e2e::HostProcess>(options);
        port_ = take_start_records(*process_, Kind::OpenSsl);
        drain_ = std::make_unique<StdoutDrain>(*process_);
        if (!open_client(Kind::OpenSsl, port_, Hello::front_end, "first"))
            throw std::runtime_error("the front end never answered a handshake");
        startup_seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ~EngineHost() {
        drain_.reset();
        process_->close_stdin();
        process_->wait(5000ms);
    }

    uint16_t port() const { return port_; }
    pid_t pid() const { return process_->pid(); }
    double startup_seconds() const { return startup_seconds_; }

private:
    std::unique_ptr<e2e::HostProcess> process_;
    std::unique_ptr<StdoutDrain> drain_;
    uint16_t port_ = 0;
    double startup_seconds_ = 0;
};

struct LoadFigures {
    double per_second = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    size_t round_trips = 0;
    bool complete = true;
};

LoadFigures run_load(Kind kind, uint16_t port, Hello hello, int clients, double seconds) {
    std::vector<std::unique_ptr<FrameClient>> connected;
    for (int i = 0; i < clients; ++i) {
        auto c = open_client(kind, port, hello, "hello-" + std::to_string(i));
        if (!c) throw std::runtime_error("a client could not connect");
        connected.push_back(std::move(c));
    }
    const std::string payload(1000, 'x');
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    Clock::time_point end;
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            auto& client = *connected[static_cast<size_t>(i)];
            auto& mine = latencies[static_cast<size_t>(i)];
            while (!go) std::this_thread::yield();
            for (long n = 0; Clock::now() < end; ++n) {
                auto start = Clock::now();
                if (!client.send_frame(request("c" + std::to_string(i) + "-" + std::to_string(n), payload)) ||
                    !client.read_frame()) {
                    failed = true;
                    return;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    }
    auto start = Clock::now();
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    LoadFigures f;
    f.complete = !failed;
    if (all.empty()) return f;
    f.round_trips = all.size();
    f.per_second = static_cast<double>(all.size()) / elapsed;
    f.p50_ms = all[all.size() / 2];
    f.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

struct BigFrame {
    double seconds = 0;
    double page_seconds = 0;  // of which the played page spent on its own work
    double peak_mib = 0;      // above the resident size before the frame
    bool ok = false;
};

BigFrame big_frame(Kind kind, uint16_t port, const std::vector<pid_t>& processes, Hello hello, size_t size,
                   const Host* host) {
    BigFrame f;
    auto client = open_client(kind, port, hello, "big-hello");
    if (!client) return f;
    std::string body = request("big", std::string(size, 'x'));
    long before = 0;
    for (pid_t pid : processes) {
        reset_peak(pid);
        before += rss_kib(pid);
    }
    double page_before = host ? host->page_busy_seconds() : 0;
    auto start = Clock::now();
    f.ok = client->send_frame(body) && client->read_frame().has_value();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.page_seconds = host ? host->page_busy_seconds() - page_before : 0;
    long peak = 0;
    for (pid_t pid : processes) peak += peak_kib(pid);
    f.peak_mib = static_cast<double>(peak - before) / 1024.0;
    return f;
}

// ---- the real front end beside the played page and the echo ---------------------------------

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One peer of the comparison: where its clients connect and which processes serve them.
struct Peer {
    const char* name;
    uint16_t port;
    Hello hello;
    pid_t root;  // with its descendants (the engine's web and network processes)
};

// Per round trip, by process group: CPU microseconds and context switches.
struct LoadCost {
    LoadFigures load;
    bench_harness::TreeCost cost;
};

LoadCost measured_load(const Peer& peer, int clients, double seconds) {
    auto before = bench_harness::tree_cost(peer.root);
    LoadCost out;
    out.load = run_load(Kind::OpenSsl, peer.port, peer.hello, clients, seconds);
    out.cost = bench_harness::tree_cost(peer.root) - before;
    return out;
}

// The kernel's names of the engine's helper processes, shortened.
std::string group_name(const std::string& comm) {
    if (comm.rfind("WebKitWebProc", 0) == 0) return "web";
    if (comm.rfind("WebKitNetwork", 0) == 0) return "network";
    return comm;
}

struct EngineGoals {
    bool one_client = true, hundred = true, host_cpu = true, played_cpu = true, big = true, start = true;
};

// The comparison, with the engine or (`played` part) only the played page beside the echo: the
// played page's host costs and large frames alone, as a profiler would watch them.
EngineGoals compare_with_engine(double seconds, int runs, const EchoProcess& echo, bool with_engine) {
    EngineGoals goals;
    const auto* display = with_engine ? &e2e::virtual_display() : nullptr;
    if (display && !display->name) {
        std::printf("engine: no virtual display (%s); not run\n\n", display->reason.c_str());
        return EngineGoals{false, false, false, false, false, false};
    }
    std::unique_ptr<EngineHost> engine;
    if (with_engine) engine = std::make_unique<EngineHost>(*display->name);
    Host played(Kind::OpenSsl);
    std::vector<Peer> peers;
    if (engine) peers.push_back({"engine", engine->port(), Hello::front_end, engine->pid()});
    peers.push_back({"played", played.port(), Hello::played, played.pid()});
    peers.push_back({"echo", echo.ports.tls, Hello::none, echo.pid});
    // Where each peer's figures are: the engine's (when run) first, the echo's last.
    const size_t played_i = engine ? 1 : 0;
    const size_t echo_i = peers.size() - 1;
    std::printf(
        "# engine: the built host with its real front end in WebKitGTK under Xvfb; played: the host with a\n"
        "# played page on the page channel; echo: an echo server with the same framing. TLS, `echo` action,\n"
        "# ~1 KiB requests; medians of %d alternating runs of %.1f s%s\n\n",
        runs, seconds, engine ? "" : " (the engine not run)");
    if (engine) {
        std::printf("start: exec -> first handshake answered: %.2f s\n\n", engine->startup_seconds());
        goals.start = engine->startup_seconds() <= 1.0;
    }

    std::printf("tls clients |");
    for (const auto& peer : peers) std::printf(" %8s rt/s  p50 ms  p99 ms |", peer.name);
    std::printf(engine ? " engine/echo played/echo engine/played\n" : " played/echo\n");
    std::map<std::string, std::vector<std::string>> cost_lines;
    for (int clients : {1, 100}) {
        std::vector<std::vector<double>> rate(peers.size()), p50(peers.size()), p99(peers.size());
        std::vector<std::map<std::string, std::vector<double>>> cpu_us(peers.size()), switches(peers.size());
        bool complete = true;
        for (int run = 0; run < runs; ++run) {
            for (size_t i = 0; i < peers.size(); ++i) {
                auto m = measured_load(peers[i], clients, seconds);
                complete = complete && m.load.complete;
                rate[i].push_back(m.load.per_second);
                p50[i].push_back(m.load.p50_ms);
                p99[i].push_back(m.load.p99_ms);
                const double n = std::max<double>(1, static_cast<double>(m.load.round_trips));
                std::map<std::string, double> cpu, sw;
                for (const auto& [comm, cost] : m.cost) {
                    cpu[group_name(comm)] += cost.cpu_seconds * 1e6 / n;
                    sw[group_name(comm)] += static_cast<double>(cost.switches) / n;
                }
                for (const auto& [g, v] : cpu) cpu_us[i][g].push_back(v);
                for (const auto& [g, v] : sw) switches[i][g].push_back(v);
            }
        }
        std::vector<double> r(peers.size());
        for (size_t i = 0; i < peers.size(); ++i) r[i] = median(rate[i]);
        std::printf("%11d |", clients);
        for (size_t i = 0; i < peers.size(); ++i)
            std::printf(" %13.0f %7.2f %7.2f |", r[i], median(p50[i]), median(p99[i]));
        if (engine) {
            std::printf(" %11.3f %11.3f %13.3f", r[0] / std::max(1.0, r[echo_i]),
                        r[played_i] / std::max(1.0, r[echo_i]), r[0] / std::max(1.0, r[played_i]));
        } else {
            std::printf(" %11.3f", r[played_i] / std::max(1.0, r[echo_i]));
        }
        std::printf("%s\n", complete ? "" : "  (a client failed)");
        for (size_t i = 0; i < peers.size(); ++i) {
            std::string line;
            char cell[96];
            for (const auto& [g, v] : cpu_us[i]) {
                const double sw = median(switches[i][g]);
                if (median(v) < 0.5 && sw < 0.05) continue;
                std::snprintf(cell, sizeof cell, "  %s %.0f us %.1f cs", g.c_str(), median(v), sw);
                line += cell;
            }
            cost_lines[peers[i].name].push_back(std::to_string(clients) + " client" + (clients == 1 ? ":  " : "s:") +
                                                line);
        }
        if (engine) {
            if (clients == 1) goals.one_client = median(p50[0]) <= 1.0 && r[0] >= 1000;
            if (clients == 100) goals.hundred = r[0] >= 3000 && median(p99[0]) <= 100;
            goals.host_cpu = goals.host_cpu && median(cpu_us[0]["host"]) <= 250;
        }
        goals.played_cpu = goals.played_cpu && median(cpu_us[played_i]["host"]) <= 100;
    }
    std::printf("\nCPU and context switches per round trip, by process (cs: context switches)\n");
    for (const auto& peer : peers)
        for (const auto& line : cost_lines[peer.name]) std::printf("%-7s %s\n", peer.name, line.c_str());

    constexpr size_t kBig = 32;
    std::printf("\nbig %2zu MiB tls |", kBig);
    for (const auto& peer : peers) std::printf(" %8s s  peak MiB  peak/frame |", peer.name);
    std::printf("\n");
    std::vector<std::vector<double>> big_s(peers.size()), big_peak(peers.size());
    bool big_ok = true;
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < peers.size(); ++i) {
            auto f = big_frame(Kind::OpenSsl, peers[i].port, bench_harness::tree_of(peers[i].root), peers[i].hello,
                               kBig << 20, nullptr);
            big_ok = big_ok && f.ok;
            big_s[i].push_back(f.seconds);
            big_peak[i].push_back(f.peak_mib);
        }
    }
    std::printf("%15s |", "");
    for (size_t i = 0; i < peers.size(); ++i)
        std::printf(" %10.3f %9.1f %11.2f |", median(big_s[i]), median(big_peak[i]),
                    median(big_peak[i]) / static_cast<double>(kBig));
    std::printf("%s\n\n", big_ok ? "" : "  (failed)");
    if (engine) goals.big = big_ok && median(big_s[0]) <= 2.0 && median(big_peak[0]) <= 6.0 * kBig;
    return goals;
}

const char* verdict(bool ran, bool met) { return !ran ? "not run" : met ? "met" : "NOT met"; }

void print_engine_goals(const EngineGoals& goals) {
    std::printf(
        "goals (engine): 1 client p50 <= 1 ms and >= 1000 rt/s: %s; 100 clients >= 3000 rt/s and p99 <= 100 ms: "
        "%s; host CPU <= 250 us/rt: %s; played page's host CPU <= 100 us/rt: %s; 32 MiB <= 2 s and peak <= 6x "
        "frame: %s; start <= 1 s: %s\n",
        verdict(true, goals.one_client), verdict(true, goals.hundred), verdict(true, goals.host_cpu),
        verdict(true, goals.played_cpu), verdict(true, goals.big), verdict(true, goals.start));
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (seconds <= 0) seconds = 3.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    auto runs = [&](const char* part) { return only.empty() || only == part; };
    signal(SIGPIPE, SIG_IGN);
    SSL_library_init();

    EchoProcess echo;
    {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        echo.pid = ::fork();
        if (echo.pid == 0) {
            ::close(fds[0]);
            run_echo_server(fds[1]);
        }
        ::close(fds[1]);
        if (::read(fds[0], &echo.ports, sizeof echo.ports) != sizeof echo.ports) return 1;
        ::close(fds[0]);
    }

    EngineGoals engine_goals;
    if (runs("engine")) engine_goals = compare_with_engine(seconds, repeats, echo, true);
    if (only == "played") {
        engine_goals = compare_with_engine(seconds, repeats, echo, false);
        std::printf("goals (played): played page's host CPU <= 100 us/rt: %s\n",
                    verdict(true, engine_goals.played_cpu));
        return 0;
    }
    if (only == "engine") {
        print_engine_goals(engine_goals);
        return 0;
    }

    std::printf("# relay through the built host with a played page, beside an echo server (same framing, same TLS)\n");
    std::printf("# %.1f s per case; figures are noisy on a shared machine\n\n", seconds);

    bool one_client_goal = true;
    bool hundred_goal = true;
    for (Kind kind : {Kind::Tcp, Kind::OpenSsl}) {
        if (!runs("load")) break;
        Host host(kind);
        uint16_t echo_port = kind == Kind::Tcp ? echo.ports.tcp : echo.ports.tls;
        std::printf("%-4s %7s | %10s %8s %8s | %10s %8s %8s | %6s\n", test_client::kind_name(kind), "clients",
                    "relay rt/s", "p50 ms", "p99 ms", "echo rt/s", "p50 ms", "p99 ms", "ratio");
        for (int clients : {1, 10, 100}) {
            auto relay = run_load(kind, host.port(), Hello::played, clients, seconds);
            auto base = run_load(kind, echo_port, Hello::none, clients, seconds);
            double ratio = base.per_second > 0 ? relay.per_second / base.per_second : 0;
            std::printf("%-4s %7d | %10.0f %8.2f %8.2f | %10.0f %8.2f %8.2f | %6.2f%s\n", "", clients, relay.per_second,
                        relay.p50_ms, relay.p99_ms, base.per_second, base.p50_ms, base.p99_ms, ratio,
                        relay.complete ? "" : "  (a relay client failed)");
            if (clients == 1) one_client_goal = one_client_goal && ratio >= 0.5;
            if (clients == 100) hundred_goal = hundred_goal && relay.per_second >= 20000 && relay.p99_ms < 10;
        }
        std::printf("\n");
    }

    std::printf("%-13s %14s %10s\n", "idle", "KiB/connection", "threads");
    bool idle_goal = true;
    constexpr int kIdle = 200;
    for (Kind kind : {Kind::Tcp, Kind::OpenSsl, Kind::Gnutls}) {
        if (!runs("idle")) break;
        Host host(kind);
        std::vector<std::unique_ptr<FrameClient>> clients;
        clients.push_back(open_client(kind, host.port(), Hello::played, "warm"));
        long before = rss_kib(host.pid());
        for (int i = 0; i < kIdle; ++i) {
            auto c = open_client(kind, host.port(), Hello::played, "idle-" + std::to_string(i));
            if (!c) throw std::runtime_error("an idle client could not connect");
            clients.push_back(std::move(c));
        }
        double per = static_cast<double>(rss_kib(host.pid()) - before) / kIdle;
        std::printf("%-13s %14.1f %10ld\n", test_client::kind_name(kind), per, status_kib(host.pid(), "Threads"));
        if (kind != Kind::Tcp) idle_goal = idle_goal && per < 32;
    }
    std::printf("\n");

    std::printf("%-4s %8s | %9s %9s %9s | %9s %9s | %10s %10s %10s\n", "big", "frame", "relay s", "(page s)",
                "peak MiB", "echo s", "peak MiB", "time ratio", "peak/frame", "page/echo");
    bool big_goal = true;
    for (Kind kind : {Kind::Tcp, Kind::OpenSsl}) {
        if (!runs("big")) break;
        Host host(kind);
        uint16_t echo_port = kind == Kind::Tcp ? echo.ports.tcp : echo.ports.tls;
        for (size_t mib : {size_t{1}, size_t{32}}) {
            auto relay = big_frame(kind, host.port(), {host.pid()}, Hello::played, mib << 20, &host);
            auto base = big_frame(kind, echo_port, {echo.pid}, Hello::none, mib << 20, nullptr);
            double ratio = base.seconds > 0 ? relay.seconds / base.seconds : 0;
            double peak = relay.peak_mib / static_cast<double>(mib);
            double page_ratio = base.seconds > 0 ? relay.page_seconds / base.seconds : 0;
            std::printf("%-4s %5zu MiB | %9.3f %9.3f %9.1f | %9.3f %9.1f | %10.2f %10.2f %10.2f%s\n",
                        test_client::kind_name(kind), mib, relay.seconds, relay.page_seconds, relay.peak_mib,
                        base.seconds, base.peak_mib, ratio, peak, page_ratio, relay.ok && base.ok ? "" : "  (failed)");
            if (mib == 32) big_goal = big_goal && relay.ok && ratio <= 3 && peak < 3;
        }
    }

    std::printf(
        "\ngoals: 1 client >= 0.5x echo: %s; 100 clients >= 20000 rt/s and p99 < 10 ms: %s; "
        "32 MiB within 3x echo time and < 3x frame peak: %s; idle TLS connection < 32 KiB: %s\n",
        verdict(runs("load"), one_client_goal), verdict(runs("load"), hundred_goal), verdict(runs("big"), big_goal),
        verdict(runs("idle"), idle_goal));
    if (runs("engine")) print_engine_goals(engine_goals);
    return 0;
}
