// The host's reports as its services see them: process metrics after start-up; a fatal error's
// one-line report and its event delivered before the process aborts, also while a flood of error
// events fills the crash-reporting queue and while the service holds an error event unanswered;
// an error record's event from a thread of its own; a stack overflow on the main thread.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/support/frame_client.h"
#include "e2e/support/host_process.h"
#include "testing/crash_envelope.h"
#include "testing/http_server.h"

namespace {

using testing_support::crumb_messages;
using testing_support::event_of;
using testing_support::HttpServer;
using Json = nlohmann::json;
using namespace std::chrono_literals;

std::vector<std::string> unset_for_run() {
    auto names = e2e::host_cli_variables();
    for (const char* name :
         {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "PELLORY_LOG",
          "PELLORY_PAGE_CHANNEL", "PELLORY_TELEMETRY_LOG_URL", "SSL_VERIFY", "PELLORY_SENTRY_DSN"})
        names.emplace_back(name);
    return names;
}

// The first metrics request whose first record's name begins with `prefix`.
std::optional<Json> metrics_request(HttpServer& metrics, const std::string& prefix) {
    for (size_t seen = 1; seen <= 6; ++seen) {
        auto requests = metrics.wait_for_requests(seen, e2e::kHangGuard);
        if (requests.size() < seen) return std::nullopt;
        auto body = Json::parse(requests[seen - 1].body);
        if (!body.empty() && body[0]["name"].get<std::string>().rfind(prefix, 0) == 0) return body;
    }
    return std::nullopt;
}

std::optional<Json> process_metrics(HttpServer& metrics) { return metrics_request(metrics, "pellory_shell_process_"); }

// The probe build of the host, up and running (its process metrics have arrived), reporting
// crashes to `crash_reports` when given.
struct ProbeHost {
    ProbeHost(const std::string& action, HttpServer* crash_reports) {
        e2e::HostOptions options;
        options.binary = PELLORY_FATAL_PROBE_BINARY;
        options.args = {"--transport", "tcp"};
        options.unset_env = unset_for_run();
        options.env = {{"PELLORY_TELEMETRY_METRICS_URL", metrics.base_url()}, {"PELLORY_PROBE_ACTION", action}};
        if (crash_reports)
            options.env.insert(options.env.end(),
                               {{"PELLORY_SENTRY_DSN", "https://0123456789abcdef0123456789abcdef@127.0.0.1:" +
                                                           std::to_string(crash_reports->port()) + "/7"},
                                {"SSL_VERIFY", "false"}});
        // The address checker's own fault handler would take the overflow's fault first.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":handle_segv=0");
        host.emplace(options);
        up = process_metrics(metrics).has_value();
    }
    HttpServer metrics;
    std::optional<e2e::HostProcess> host;
    bool up = false;
};

// What the host wrote to standard error, once it has ended by SIGABRT; nothing when it has not.
std::optional<std::string> stderr_of_abort(e2e::HostProcess& host, std::chrono::milliseconds timeout) {
    auto status = host.wait(timeout);
    if (!status || status->exited || status->signal != SIGABRT) return std::nullopt;
    return host.read_stderr_all();
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(HostReports, StartUpPostsTheAppSetupCountersAndProcessMetrics) {
    HttpServer metrics;
    e2e::HostOptions options;
    options.unset_env = unset_for_run();
    options.env = {{"PELLORY_TELEMETRY_METRICS_URL", metrics.base_url()}};
    e2e::HostProcess host(options);

    auto body = process_metrics(metrics);
    ASSERT_TRUE(body.has_value());
    ASSERT_EQ(body->size(), 3u);
    const char* names[] = {"pellory_shell_process_working_set_bytes", "pellory_shell_process_peak_working_set_bytes",
                           "pellory_shell_process_private_bytes"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& sample = (*body)[i];
        EXPECT_EQ(sample["name"], names[i]);
        EXPECT_EQ(sample["type"], "histogram_strikes_back");
        EXPECT_GT(sample["value"].get<double>(), 0.0);
        EXPECT_EQ(sample["labels"][0], (Json{{"key", "uptime_bucket"}, {"value", "0-1m"}}));
        EXPECT_EQ(sample["labels"].size(), 5u);
    }
    EXPECT_EQ(metrics.requests()[0].header("content-type"), "application/json");

    // The set-up of the main window, watched as "app_setup": one request, counters by name.
    auto setup = metrics_request(metrics, "pellory_shell_host_app_setup_");
    ASSERT_TRUE(setup.has_value());
    std::vector<std::string> counter_names;
    for (const auto& counter : *setup) {
        counter_names.push_back(counter["name"]);
        EXPECT_EQ(counter["type"], "counter");
        EXPECT_EQ(counter["labels"].back(), (Json{{"key", "environment"}, {"value", "production"}}));
    }
    EXPECT_EQ(counter_names, (std::vector<std::string>{
                                 "pellory_shell_host_app_setup_attempts", "pellory_shell_host_app_setup_count",
                                 "pellory_shell_host_app_setup_successes", "pellory_shell_host_app_setup_total_ms"}));
    EXPECT_EQ((*setup)[0]["value"], 1.0);
    EXPECT_EQ((*setup)[1]["labels"][0], (Json{{"key", "outcome"}, {"value", "success"}}));

    host.close_stdin();
    auto status = host.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(HostReports, AFatalErrorOnANamedWorkerIsReportedInOneLineAndDeliveredBeforeTheProcessAborts) {
    HttpServer crash_reports(HttpServer::Mode::Tls);
    ProbeHost probe("fatal", &crash_reports);
    ASSERT_TRUE(probe.up);
    probe.host->kill(SIGUSR1);

    auto err = stderr_of_abort(*probe.host, e2e::kHangGuard);
    ASSERT_TRUE(err.has_value()) << "ended by SIGABRT";
    EXPECT_TRUE(std::regex_search(*err, std::regex("(^|\n)thread 'probe-worker' panicked at "
                                                   "tests/probes/fatal_probe\\.cpp:[0-9]+: "
                                                   "probe: fatal error on request\n")))
        << *err;

    auto requests = crash_reports.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/7/envelope/");
    auto event = event_of(requests[0]);
    EXPECT_EQ(event["level"], "fatal");
    const auto& exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["value"], "probe: fatal error on request");
    ASSERT_FALSE(exception["stacktrace"]["frames"].empty());
    for (const auto& frame : exception["stacktrace"]["frames"]) EXPECT_TRUE(frame.contains("instruction_addr"));
    EXPECT_EQ(event["tags"]["transport"], "tcp");
    EXPECT_EQ(event["release"], "pellory-host@2.9.1");
    // The start-up records came before it as breadcrumbs.
    EXPECT_TRUE(contains(crumb_messages(event), "Started."));
}

TEST(HostReports, TwoFatalErrorsAFewMillisecondsApartAreBothReportedAndDelivered) {
    HttpServer crash_reports(HttpServer::Mode::Tls);
    ProbeHost probe("fatal-twice", &crash_reports);
    ASSERT_TRUE(probe.up);
    // The endpoint holds its answers, so the first report's flush takes its full 2 s: the other
    // fatal error, a few milliseconds later, comes while that report is being made.
    crash_reports.hold_responses();
    probe.host->kill(SIGUSR1);

    auto first = probe.host->read_stderr_matching(
        [](const std::string& line) { return line.find(" panicked at ") != std::string::npos; }, 20s);
    ASSERT_TRUE(first.has_value()) << "a report line";
    crash_reports.release();
    auto rest = stderr_of_abort(*probe.host, 20s);
    ASSERT_TRUE(rest.has_value()) << "ended by SIGABRT";
    const std::string err = *first + "\n" + *rest;
    for (const char* line : {"thread 'probe-worker' panicked at tests/probes/fatal_probe\\.cpp:[0-9]+: "
                             "probe: fatal error on request\n",
                             "thread 'probe-second' panicked at tests/probes/fatal_probe\\.cpp:[0-9]+: "
                             "probe: second fatal error on request\n"})
        EXPECT_TRUE(std::regex_search(err, std::regex(std::string("(^|\n)") + line))) << line << "\nin:\n" << err;

    std::multiset<std::string> reported;
    for (const auto& request : crash_reports.requests()) {
        auto event = event_of(request);
        EXPECT_EQ(event["level"], "fatal");
        reported.insert(event["exception"]["values"][0]["value"].get<std::string>());
    }
    EXPECT_EQ(reported,
              (std::multiset<std::string>{"probe: fatal error on request", "probe: second fatal error on request"}));
}

// A client that opens the handshake with a wrong nonce, which the host logs as an error and
// answers by closing the connection: true once it has closed it.
bool rejected_for_its_nonce(uint16_t port, int n) {
    auto client = test_client::FrameClient::connect(test_client::Kind::Tcp, port, 5000);
    return client &&
           client->send_frame(
               test_client::handshake_request("flood-" + std::to_string(n), "ffffffffffffffffffffffffffffffff")) &&
           client->wait_closed();
}

// The document server's port, once the host has been given the parent's nonce and serves.
std::optional<uint16_t> serving_port(e2e::HostProcess& host) {
    for (;;) {
        auto line = host.read_stdout_line();
        if (!line) return std::nullopt;
        auto record = Json::parse(*line, nullptr, false);
        if (!record.is_object() || record["type"] != "port") continue;
        if (!host.write_stdin(R"({"type":"nonce","value":"0123456789abcdef0123456789abcdef"})"
                              "\n"))
            return std::nullopt;
        return static_cast<uint16_t>(std::stoi(record["value"].get<std::string>()));
    }
}

// The probe build made to fail fatally, up and serving, reporting crashes to an endpoint that
// holds its answers until it is released. Use with ASSERT_NO_FATAL_FAILURE(start()).
struct ProbeWithHeldReports {
    HttpServer crash_reports{HttpServer::Mode::Tls};
    std::optional<ProbeHost> probe;
    uint16_t port = 0;

    void start() {
        crash_reports.hold_responses();
        probe.emplace("fatal", &crash_reports);
        ASSERT_TRUE(probe->up);
        const auto serving = serving_port(*probe->host);
        ASSERT_TRUE(serving.has_value()) << "the port record";
        port = *serving;
    }
};

TEST(HostReports, AFatalErrorIsDeliveredWhileAFloodOfWrongNonceErrorsFillsTheCrashReportQueue) {
    // The endpoint holds its answers: one error event is in flight and the events behind it fill
    // the sending queue, as a flood faster than the endpoint does.
    ProbeWithHeldReports f;
    ASSERT_NO_FATAL_FAILURE(f.start());
    auto& crash_reports = f.crash_reports;
    auto& probe = *f.probe;
    const auto port = f.port;

    // More wrong nonces than the queue holds with the one in flight, each logged before its
    // connection closes.
    constexpr int kFillingFlood = 40;
    for (int n = 0; n < kFillingFlood; ++n) ASSERT_TRUE(rejected_for_its_nonce(port, n)) << n;
    ASSERT_EQ(crash_reports.wait_for_requests(1).size(), 1u) << "an error event in flight";
    // The flood goes on through the fatal error and its flush.
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        for (int n = kFillingFlood; flooding && rejected_for_its_nonce(port, n); ++n) {}
    });

    probe.host->kill(SIGUSR1);
    // Well inside the fatal error's 2 s flush, after the probe's worker has reported it.
    std::this_thread::sleep_for(500ms);
    crash_reports.release();
    auto err = stderr_of_abort(*probe.host, e2e::kHangGuard);
    flooding = false;
    flood.join();
    ASSERT_TRUE(err.has_value()) << "ended by SIGABRT";
    EXPECT_NE(err->find("thread 'probe-worker' panicked at "), std::string::npos) << *err;

    std::size_t fatal = 0, nonce_errors = 0;
    for (const auto& request : crash_reports.requests()) {
        auto event = event_of(request);
        if (event["level"] == "fatal") {
            ++fatal;
            EXPECT_EQ(event["exception"]["values"][0]["value"], "probe: fatal error on request");
        }
        nonce_errors += event["level"] == "error" && event["message"]["formatted"] == "Nonce validation failed";
    }
    EXPECT_EQ(fatal, 1u) << "the fatal event among " << crash_reports.requests().size() << " events";
    EXPECT_GT(nonce_errors, 0u);
}

// The service holds every envelope unanswered (as a slow one does for seconds), and an error
// event is in flight when the fatal error comes: the fatal event goes out at once on a request of
// its own, and reaches the service before the process aborts.
TEST(HostReports, AFatalEventGoesOutAtOnceBesideAnErrorEventTheServiceHoldsUnanswered) {
    ProbeWithHeldReports f;
    ASSERT_NO_FATAL_FAILURE(f.start());
    ASSERT_TRUE(rejected_for_its_nonce(f.port, 0));
    auto held = f.crash_reports.wait_for_requests(1, e2e::kHangGuard);
    ASSERT_EQ(held.size(), 1u) << "an error event in flight";
    ASSERT_EQ(event_of(held[0])["message"]["formatted"], "Nonce validation failed");

    f.probe->host->kill(SIGUSR1);
    auto err = stderr_of_abort(*f.probe->host, e2e::kHangGuard);
    ASSERT_TRUE(err.has_value()) << "ended by SIGABRT";
    EXPECT_NE(err->find("thread 'probe-worker' panicked at "), std::string::npos) << *err;
    auto requests = f.crash_reports.wait_for_requests(2, e2e::kHangGuard);
    ASSERT_EQ(requests.size(), 2u) << "the fatal event never reached the service";
    auto event = event_of(requests[1]);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "probe: fatal error on request");
}

TEST(HostReports, AnErrorRecordOnAWorkerCarriesWhereItWasWrittenAndTheWorkersOwnBreadcrumbs) {
    HttpServer crash_reports(HttpServer::Mode::Tls);
    ProbeHost probe("records", &crash_reports);
    ASSERT_TRUE(probe.up);
    // The worker writes an INFO record, the main thread a WARN record, then the worker an ERROR record.
    probe.host->kill(SIGUSR1);

    auto requests = crash_reports.wait_for_requests(1, e2e::kHangGuard);
    ASSERT_EQ(requests.size(), 1u);
    auto event = event_of(requests[0]);
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["message"]["formatted"], "probe: error record on request");
    EXPECT_EQ(event["logger"], "pellory_host::probe");
    auto crumbs = crumb_messages(event);
    EXPECT_TRUE(contains(crumbs, "probe worker is ready")) << event["breadcrumbs"].dump();
    EXPECT_TRUE(contains(crumbs, "Started.")) << "the process scope as it was at the worker's first record";
    EXPECT_FALSE(contains(crumbs, "probe: main thread warning")) << "the main thread's later breadcrumb is its own";
    EXPECT_EQ(event["tags"]["transport"], "tcp");
    ASSERT_TRUE(event["contexts"].contains("location")) << event["contexts"].dump();
    const auto& location = event["contexts"]["location"];
    EXPECT_EQ(location["module_path"], "pellory_host::probe");
    EXPECT_EQ(location["file"], "tests/probes/fatal_probe.cpp");
    EXPECT_GT(location.value("line", 0), 0);
}

// The no-access page right below the lowest address the main thread's stack may grow to (the
// stack's top less its size limit), as the host's mappings show it.
bool has_stack_guard_page(pid_t pid, unsigned long long stack_limit) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    struct Mapping {
        unsigned long long from, to;
        std::string perms, line;
    };
    std::vector<Mapping> all;
    std::optional<unsigned long long> stack_top;
    for (std::string line; std::getline(maps, line);) {
        Mapping m{};
        char dash = 0;
        std::istringstream in(line);
        in >> std::hex >> m.from >> dash >> m.to >> m.perms;
        m.line = line;
        if (line.find("[stack]") != std::string::npos) stack_top = m.to;
        all.push_back(m);
    }
    if (!stack_top) return false;
    const auto page = static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    for (const auto& m : all)
        if (m.to == *stack_top - stack_limit && m.to - m.from == page && m.perms == "---p") return true;
    return false;
}

TEST(HostReports, AStackOverflowOnTheMainThreadMeetsTheGuardPageAndAborts) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY) GTEST_SKIP() << "an unlimited stack has no end to guard";
    ProbeHost probe("overflow", nullptr);
    ASSERT_TRUE(probe.up);
    EXPECT_TRUE(has_stack_guard_page(probe.host->pid(), limit.rlim_cur));
    probe.host->kill(SIGUSR1);

    auto err = stderr_of_abort(*probe.host, 20s);
    ASSERT_TRUE(err.has_value()) << "ended by SIGABRT";
    EXPECT_NE(err->find("thread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n"),
              std::string::npos)
        << *err;
}

}  // namespace
