#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/monitoring/default_monitoring_subtle.h"
#include "app/monitoring/metrics_failure_log.h"
#include "app/monitoring/testing.h"
#include "support/runtime.h"
#include "testing/environment.h"
#include "testing/http_server.h"
#include "testing/log_capture.h"

namespace pellory_host::monitoring {
namespace {

using testing_support::HttpServer;
using Json = nlohmann::json;

class TelemetrySink : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::clear_proxy_environment();
        testing::reset_metrics_failure_log();
        logs = testing_support::LogCapture::install();
    }
    void TearDown() override { support::log::reset(); }

    DefaultMonitoringSubtle sink_for(const HttpServer& server) {
        return DefaultMonitoringSubtle(runtime.executor(), {endpoint_url(server.base_url(), kLogPath),
                                                            endpoint_url(server.base_url(), kMetricsPath)});
    }

    static Json labels_of(const Json& element) {
        Json out = Json::object();
        for (const auto& l : element["labels"]) out[l["key"].get<std::string>()] = l["value"];
        return out;
    }

    support::Runtime runtime{2};
    std::shared_ptr<testing_support::LogCapture> logs;
};

TEST_F(TelemetrySink, OneBurstBecomesOneArrayOfSummedCountersThenSamples) {
    HttpServer server;
    {
        auto sink = sink_for(server);
        sink.increment_counter("b", {{"a", "1"}, {"b", "2"}}, 1.0);
        sink.increment_counter("b", {{"b", "2"}, {"a", "1"}}, 2.5);
        sink.increment_counter("b", {{"a", "1"}, {"b", "3"}}, 1.0);
        sink.record_histogram("s1", {}, 7.0);
        sink.increment_counter("a", {{"OS", "linux"}}, 1.0);
        sink.record_histogram("s2", {}, 7.0);
        // The sink is dropped here; its flush still posts.
    }
    auto requests = server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/batch/import");
    EXPECT_EQ(request.header("content-type"), "application/json");

    auto body = Json::parse(request.body);
    ASSERT_EQ(body.size(), 5u);
    EXPECT_EQ(body[0]["name"], "a");
    EXPECT_EQ(body[1]["name"], "b");
    EXPECT_EQ(body[2]["name"], "b");
    EXPECT_EQ(body[3]["name"], "s1");
    EXPECT_EQ(body[4]["name"], "s2");
    EXPECT_EQ(body[3]["type"], "histogram_strikes_back");
    EXPECT_EQ(body[4]["value"], 7.0);

    // Tags in either order reach one counter; a differing value makes another.
    std::map<std::string, double> b_values;
    for (int i : {1, 2}) b_values[labels_of(body[i])["b"].get<std::string>()] = body[i]["value"].get<double>();
    EXPECT_EQ(b_values["2"], 3.5);
    EXPECT_EQ(b_values["3"], 1.0);

    // A caller's "OS" tag stays beside the default one, before the defaults.
    std::vector<std::pair<std::string, std::string>> a_labels;
    for (const auto& l : body[0]["labels"]) a_labels.emplace_back(l["key"], l["value"]);
    std::vector<std::pair<std::string, std::string>> expected{
        {"OS", "linux"}, {"OS", "macos"}, {"platform", "unix"}, {"version", "2.9.1"}, {"environment", "production"}};
    EXPECT_EQ(a_labels, expected);

    // Member order, compact form and whole values written with a fraction.
    EXPECT_EQ(request.body.substr(0, request.body.find("\"labels\"")), R"([{"name":"a","type":"counter","value":1.0,)");
    EXPECT_NE(request.body.find(R"("report_interval":"1m"})"), std::string::npos);
}

TEST_F(TelemetrySink, RecordArrivingWhileAFlushAwaitsItsResponseLosesNothing) {
    HttpServer server;
    server.hold_responses();
    auto sink = sink_for(server);
    sink.increment_counter("first", {}, 1.0);
    ASSERT_EQ(server.wait_for_requests(1).size(), 1u);

    sink.increment_counter("second", {}, 1.0);
    server.release();
    auto requests = server.wait_for_requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Json::parse(requests[0].body)[0]["name"], "first");
    EXPECT_EQ(Json::parse(requests[1].body)[0]["name"], "second");
    ASSERT_TRUE(server.wait_for_responses(2));
}

TEST_F(TelemetrySink, RemoteLogRecordIsPostedAtOnceWithItsMembersInOrder) {
    HttpServer server;
    auto sink = sink_for(server);
    sink.log_remote({"step: broken", "pellory_shell", RemoteLogLevel::Error, "pellory", "2.9.1", "{}", "production",
                     "macos", "unix"});
    auto requests = server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/log");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].body,
              R"({"message":"step: broken","logger":"pellory_shell","level":"ERROR","application":"pellory",)"
              R"("version":"2.9.1","details":"{}","environment":"production","os":"macos","platform":"unix"})");
}

// A tag or a reason may hold what a client wrote, as the page read it: a surrogate code unit. Both
// services get strict JSON, the unit written as its escape's text.
TEST_F(TelemetrySink, SurrogateUnitsInTagsAndLogRecordsArePostedAsWellFormedJson) {
    HttpServer server;
    auto sink = sink_for(server);
    sink.increment_counter("unroutable", {{"action", "\xed\xa0\x80"}}, 1.0);
    sink.log_remote({"step: q-\xed\xbf\xbf", "pellory_shell", RemoteLogLevel::Error, "pellory", "2.9.1", "{}",
                     "production", "macos", "unix"});
    auto requests = server.wait_for_requests(2);
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.path);
        const auto body = Json::parse(request.body, nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << request.body;
        if (request.path == "/log") {
            EXPECT_EQ(body["message"], "step: q-\\udfff");
        } else {
            EXPECT_EQ(labels_of(body[0])["action"], "\\ud800");
        }
    }
}

TEST_F(TelemetrySink, FailingMetricsEndpointIsLoggedOncePerWindowAndEveryFailedLogRecord) {
    HttpServer server;
    server.set_status(500);
    {
        auto first = sink_for(server);
        auto second = sink_for(server);
        first.increment_counter("x", {}, 1.0);
        second.increment_counter("y", {}, 1.0);
    }
    ASSERT_TRUE(server.wait_for_responses(2));
    // Both refusals are in; a refused remote record afterwards is logged every time.
    server.set_status(404);
    auto sink = sink_for(server);
    sink.log_remote({});
    sink.log_remote({});
    ASSERT_TRUE(server.wait_for_responses(4));

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (logs->with_message("Failed to send log.").size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    auto log_failures = logs->with_message("Failed to send log.");
    ASSERT_EQ(log_failures.size(), 2u);
    EXPECT_EQ(log_failures[0].fields.at(0).first, "http.status_code");
    EXPECT_EQ(log_failures[0].fields.at(0).second, 404);

    auto metric_failures = logs->with_message("Failed to send metrics (rate-limited: once per 300s)");
    ASSERT_EQ(metric_failures.size(), 1u);
    EXPECT_EQ(metric_failures[0].level, support::log::Level::Error);
    EXPECT_EQ(metric_failures[0].fields.at(0).first, "http.status_code");
    EXPECT_EQ(metric_failures[0].fields.at(0).second, 500);
}

TEST_F(TelemetrySink, UnreachableEndpointLogsTheRequestError) {
    DefaultMonitoringSubtle sink(runtime.executor(), {"http://127.0.0.1:1/log", ""});
    sink.log_remote({});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (logs->with_message("Failed to send log.").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    auto failures = logs->with_message("Failed to send log.");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fields.at(0).first, "err");
}

TEST(MetricsFailureLogWindow, LogsFirstThenOncePer300Seconds) {
    testing::reset_metrics_failure_log();
    struct Step {
        std::uint64_t now;
        bool logged;
    };
    const Step steps[] = {
        {1'000'000, true},                    // the first failure always logs
        {1'000'010, false},                   // 10 s later
        {1'000'300, false},                   // 300 s later: still inside the window
        {1'000'301, true},                    // 301 s after the logged one
        {1'000'302, false}, {999'000, true},  // a clock set back logs (the difference wraps)
    };
    for (const auto& step : steps) EXPECT_EQ(claim_metrics_failure_log(step.now), step.logged) << step.now;
    testing::reset_metrics_failure_log();
}

TEST(TelemetryEndpoints, BaseUrlGetsTheFixedPathAndEmptyStaysEmpty) {
    EXPECT_EQ(endpoint_url("https://metrics.example/", kMetricsPath), "https://metrics.example/batch/import");
    EXPECT_EQ(endpoint_url("http://127.0.0.1:80", kLogPath), "http://127.0.0.1:80/log");
    EXPECT_EQ(endpoint_url("", kLogPath), "");
    ::setenv("PELLORY_TELEMETRY_METRICS_URL", "http://127.0.0.1:9", 1);
    ::setenv("PELLORY_TELEMETRY_LOG_URL", "", 1);
    auto endpoints = telemetry_endpoints();
    EXPECT_EQ(endpoints.metrics, "http://127.0.0.1:9/batch/import");
    EXPECT_EQ(endpoints.log, "");
    ::unsetenv("PELLORY_TELEMETRY_METRICS_URL");
    ::unsetenv("PELLORY_TELEMETRY_LOG_URL");
}

}  // namespace
}  // namespace pellory_host::monitoring
