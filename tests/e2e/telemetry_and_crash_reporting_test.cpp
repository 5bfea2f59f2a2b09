// The host's reports as its services see them: process metrics after start-up, and one fatal
// event delivered before the process aborts.

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/support/host_process.h"
#include "testing/http_server.h"

namespace {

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
        auto requests = metrics.wait_for_requests(seen, 10s);
        if (requests.size() < seen) return std::nullopt;
        auto body = Json::parse(requests[seen - 1].body);
        if (!body.empty() && body[0]["name"].get<std::string>().rfind(prefix, 0) == 0) return body;
    }
    return std::nullopt;
}

std::optional<Json> process_metrics(HttpServer& metrics) { return metrics_request(metrics, "pellory_shell_process_"); }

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
    auto status = host.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(HostReports, FatalErrorDeliversOneFatalEventBeforeTheProcessAborts) {
    HttpServer metrics;
    HttpServer crash_reports(HttpServer::Mode::Tls);
    e2e::HostOptions options;
    options.binary = PELLORY_FATAL_PROBE_BINARY;
    options.args = {"--transport", "tcp"};
    options.unset_env = unset_for_run();
    options.env = {{"PELLORY_TELEMETRY_METRICS_URL", metrics.base_url()},
                   {"PELLORY_SENTRY_DSN", "https://0123456789abcdef0123456789abcdef@127.0.0.1:" +
                                              std::to_string(crash_reports.port()) + "/7"},
                   {"SSL_VERIFY", "false"}};
    e2e::HostProcess host(options);

    // Up and running: its process metrics have arrived.
    ASSERT_TRUE(process_metrics(metrics).has_value());
    host.kill(SIGUSR1);

    auto status = host.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGABRT);
    auto err = host.read_stderr_all(5s);
    ASSERT_TRUE(err.has_value());
    EXPECT_NE(err->find("probe: fatal error on request"), std::string::npos);

    auto requests = crash_reports.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/7/envelope/");
    std::istringstream lines(requests[0].body);
    std::string header, item, payload;
    std::getline(lines, header);
    std::getline(lines, item);
    std::getline(lines, payload);
    auto event = Json::parse(payload);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "probe: fatal error on request");
    EXPECT_EQ(event["tags"]["transport"], "tcp");
    EXPECT_EQ(event["release"], "pellory-host@2.9.1");
    // The start-up records came before it as breadcrumbs.
    bool started = false;
    for (const auto& crumb : event["breadcrumbs"]["values"]) started |= crumb["message"] == "Started.";
    EXPECT_TRUE(started);
}

}  // namespace
