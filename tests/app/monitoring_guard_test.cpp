#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/monitoring/monitoring_guard.h"
#include "support/runtime.h"
#include "testing/environment.h"
#include "testing/http_server.h"

namespace pellory_host::monitoring {
namespace {

using testing_support::HttpServer;
using Json = nlohmann::json;

class Guard : public ::testing::Test {
protected:
    void SetUp() override { testing_support::clear_proxy_environment(); }

    DefaultMonitoringSubtle sink() {
        return DefaultMonitoringSubtle(runtime.executor(), {endpoint_url(server.base_url(), kLogPath),
                                                            endpoint_url(server.base_url(), kMetricsPath)});
    }

    // name -> (value, labels as key=value list)
    static std::vector<std::tuple<std::string, double, std::vector<std::string>>> summary(const std::string& body) {
        std::vector<std::tuple<std::string, double, std::vector<std::string>>> out;
        for (const auto& e : Json::parse(body)) {
            std::vector<std::string> labels;
            for (const auto& l : e["labels"])
                labels.push_back(l["key"].get<std::string>() + "=" + l["value"].get<std::string>());
            out.emplace_back(e["name"], e["value"], labels);
        }
        return out;
    }

    HttpServer server;
    support::Runtime runtime{2};
};

const std::vector<std::string> kDefaults{"OS=macos", "platform=unix", "version=2.9.1", "environment=production"};

std::vector<std::string> with_outcome(const std::string& outcome) {
    std::vector<std::string> labels{"outcome=" + outcome};
    labels.insert(labels.end(), kDefaults.begin(), kDefaults.end());
    return labels;
}

TEST_F(Guard, SuccessfulRunPostsItsFourCountersInOneRequest) {
    { MonitoringGuard guard(sink(), "app_setup"); }
    auto requests = server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    auto counters = summary(requests[0].body);
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_EQ(counters[0], std::make_tuple(std::string("pellory_shell_host_app_setup_attempts"), 1.0, kDefaults));
    EXPECT_EQ(counters[1],
              std::make_tuple(std::string("pellory_shell_host_app_setup_count"), 1.0, with_outcome("success")));
    EXPECT_EQ(counters[2], std::make_tuple(std::string("pellory_shell_host_app_setup_successes"), 1.0, kDefaults));
    EXPECT_EQ(std::get<0>(counters[3]), "pellory_shell_host_app_setup_total_ms");
    EXPECT_GE(std::get<1>(counters[3]), 0.0);
    EXPECT_LT(std::get<1>(counters[3]), 1000.0);
    EXPECT_EQ(std::get<2>(counters[3]), with_outcome("success"));
}

TEST_F(Guard, EveryFailedStepSendsARecordAndTheRunCountsOneFailure) {
    {
        MonitoringGuard guard(sink(), "app_setup");
        support::Expected<int, std::string> ok = 1;
        EXPECT_EQ(*guard.tap("ignore_cursor_events", ok), 1);
        EXPECT_EQ(guard.status(), "success");
        support::Expected<void, std::string> broken = support::unexpected(std::string("window is gone"));
        EXPECT_FALSE(guard.tap("ignore_cursor_events", broken).has_value());
        guard.fail("second");
        EXPECT_EQ(guard.status(), "failure");
    }
    auto requests = server.wait_for_requests(3);
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> messages;
    const testing_support::HttpRequest* metrics = nullptr;
    for (const auto& r : requests) {
        if (r.path == "/log") {
            auto record = Json::parse(r.body);
            messages.push_back(record["message"]);
            EXPECT_EQ(record["logger"], "pellory_shell");
            EXPECT_EQ(record["level"], "ERROR");
            EXPECT_EQ(record["details"], "{}");
        } else {
            metrics = &r;
        }
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"ignore_cursor_events: window is gone", "second"}));
    ASSERT_NE(metrics, nullptr);
    auto counters = summary(metrics->body);
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_EQ(counters[1],
              std::make_tuple(std::string("pellory_shell_host_app_setup_count"), 1.0, with_outcome("failure")));
    EXPECT_EQ(counters[2], std::make_tuple(std::string("pellory_shell_host_app_setup_failures"), 1.0, kDefaults));
    EXPECT_EQ(std::get<2>(counters[3]), with_outcome("failure"));
}

}  // namespace
}  // namespace pellory_host::monitoring

#include "app/monitoring/document_server_monitoring.h"

namespace pellory_host::monitoring {
namespace {

TEST_F(Guard, DocumentServerReportsThroughSinksAndGuards) {
    auto monitoring = document_server_monitoring(
        runtime.executor(), {endpoint_url(server.base_url(), kLogPath), endpoint_url(server.base_url(), kMetricsPath)});
    {
        auto guard = monitoring.guard("generate_cert_openssl");
        guard->fail("generate: no entropy");
    }
    monitoring.sink()->increment_counter("pellory_shell_host_connection_unable_to_route", 1.0, {{"action", "send"}});
    auto requests = server.wait_for_requests(3);
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> seen;
    for (const auto& r : requests) {
        if (r.path == "/log") {
            seen.push_back(Json::parse(r.body)["message"]);
        } else {
            for (const auto& e : Json::parse(r.body)) seen.push_back(e["name"]);
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"generate: no entropy", "pellory_shell_host_connection_unable_to_route",
                                              "pellory_shell_host_generate_cert_openssl_attempts",
                                              "pellory_shell_host_generate_cert_openssl_count",
                                              "pellory_shell_host_generate_cert_openssl_failures",
                                              "pellory_shell_host_generate_cert_openssl_total_ms"}));
}

}  // namespace
}  // namespace pellory_host::monitoring
