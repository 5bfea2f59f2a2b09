// What the host reports of texts that the page reads more leniently than the host's own reader
// (the escape of a lone surrogate in the id, the action or a documentID; a repeated member;
// nesting past 128 levels) reaches the metrics, log and crash-reporting services as well-formed
// JSON, also for the answers that find no route (a second answer to one id, the answer to a client
// that reset its connection), and the host answers its clients afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/companion_host.h"
#include "e2e/support/frame_client.h"
#include "support/utf8.h"
#include "testing/crash_envelope.h"
#include "testing/http_server.h"

namespace {

using e2e::CompanionHost;
using test_client::Kind;
using testing_support::HttpRequest;
using testing_support::HttpServer;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kNonce = "LenientTextsParentNonce012345678";
constexpr std::string_view kUnableToRoute = "pellory_shell_host_connection_unable_to_route";

// The three services on 127.0.0.1 and the host reporting to them, with its records as text on
// standard error.
struct ReportingHost {
    HttpServer metrics;
    HttpServer logs;
    HttpServer crash_reports{HttpServer::Mode::Tls};
    CompanionHost host{Kind::Tcp, kNonce,
                       CompanionHost::Env{
                           {"PELLORY_TELEMETRY_METRICS_URL", metrics.base_url()},
                           {"PELLORY_TELEMETRY_LOG_URL", logs.base_url()},
                           {"PELLORY_SENTRY_DSN", "https://0123456789abcdef0123456789abcdef@127.0.0.1:" +
                                                      std::to_string(crash_reports.port()) + "/7"},
                           {"SSL_VERIFY", "false"},
                           {"PELLORY_LOG_TEXT", "1"},
                           {"PELLORY_LOG", "debug"},
                       }};
};

// Each line of a body that is JSON, parsed strictly: what fails to parse, or an empty text.
std::string strict_json_lines(const HttpRequest& request) {
    std::istringstream lines(request.body);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (!support::utf8::is_valid(line)) return "not UTF-8: " + line;
        if (Json::parse(line, nullptr, false).is_discarded()) return "not JSON: " + line;
    }
    return "";
}

// The "action" labels of the unable-to-route counters posted so far.
std::multiset<std::string> unroutable_actions(HttpServer& metrics) {
    std::multiset<std::string> actions;
    for (const auto& request : metrics.requests()) {
        auto body = Json::parse(request.body, nullptr, false);
        if (!body.is_array()) continue;
        for (const auto& record : body) {
            if (record.value("name", "") != kUnableToRoute) continue;
            for (const auto& label : record["labels"])
                if (label["key"] == "action") actions.insert(label["value"].get<std::string>());
        }
    }
    return actions;
}

// The page's success answer, with the id and the action as JSON texts, as the page writes them.
std::string answer_of(const std::string& id, const std::string& action) {
    return R"({"id":)" + id + R"(,"action":)" + action + R"(,"type":"response","data":{"status":"success","data":{}}})";
}

TEST(LenientTexts, WhatTheHostReportsOfThemIsWellFormedJsonAndTheHostAnswersAfterwards) {
    ReportingHost reporting;
    CompanionHost& host = reporting.host;
    ASSERT_EQ(host.announce(), "");
    auto client = host.handshaken("lenient");
    ASSERT_TRUE(client);

    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        const char* what;
        std::string id, action;  // JSON texts, as the page writes them back
        std::string text;
        std::string reported_action;  // the counter's label for the unanswerable second answer
    };
    const std::vector<Case> cases = {
        {"surrogate in the id", R"("q-\ud800")", R"("echo")",
         R"({"id":"q-\ud800","action":"echo","type":"request","data":{}})", "echo"},
        {"surrogate as the action", R"("q-dup1")", R"("\ud800")",
         R"({"id":"q-dup1","action":"\ud800","type":"request","data":{}})", R"(\ud800)"},
        {"surrogate in a documentID", R"("q-doc")", R"("open")",
         R"({"id":"q-doc","action":"open","type":"request","data":{"documentID":"d-\udfff"}})", "open"},
        {"repeated action", R"("q-rep")", R"("\udc00-later")",
         R"({"id":"q-rep","action":"first","action":"\udc00-later","type":"request","data":{}})", R"(\udc00-later)"},
        {"nesting past 128", R"("q-deep")", R"("deep-\uD83D")",
         R"({"id":"q-deep","action":"deep-\uD83D","type":"request","data":)" + deep + "}", R"(deep-\ud83d)"},
    };
    std::multiset<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(client->send_frame(c.text));
        auto text = host.next_client_text();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
        const std::string answer = answer_of(c.id, c.action);
        host.page_sends(answer);
        host.page_sends(answer);  // the id has been answered: no route
        auto reply = client->read_frame();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, answer);
        expected.insert(c.reported_action);
    }
    // The document announced with a surrogate in its id routes the page's request to its client.
    const std::string to_document =
        R"({"id":"p-doc","action":"ping","type":"request","data":{"documentID":"d-\udfff"}})";
    host.page_sends(to_document);
    auto delivered = client->read_frame();
    ASSERT_TRUE(delivered.has_value());
    EXPECT_EQ(*delivered, to_document);

    // A client that resets its connection before its request is answered.
    auto leaving = host.handshaken("leaving");
    ASSERT_TRUE(leaving);
    const std::string request = R"({"id":"q-reset","action":"\udbff","type":"request","data":{}})";
    ASSERT_TRUE(leaving->send_frame(request));
    auto text = host.next_client_text();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, request);
    leaving->reset();
    auto closed = host.process().read_stderr_matching([](const std::string& line) {
        return line.find("conn_id=conn2") != std::string::npos &&
               (line.find(" connection closed.") != std::string::npos ||
                line.find(" connection error.") != std::string::npos);
    });
    ASSERT_TRUE(closed.has_value()) << "the host saw the reset";
    host.page_sends(answer_of(R"("q-reset")", R"("\udbff")"));
    expected.insert(R"(\udbff)");

    // Every unanswerable answer is counted, with its action as well-formed text.
    const auto guard = std::chrono::steady_clock::now() + e2e::kHangGuard;
    std::multiset<std::string> counted;
    while (std::chrono::steady_clock::now() < guard) {
        counted = unroutable_actions(reporting.metrics);
        if (std::includes(counted.begin(), counted.end(), expected.begin(), expected.end())) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(std::includes(counted.begin(), counted.end(), expected.begin(), expected.end()))
        << "counted: " << Json(counted).dump();

    // The host lives on: the client's next request is answered, and a new client passes the handshake.
    EXPECT_TRUE(host.round_trip(*client, "after", 10, e2e::kHangGuard));
    EXPECT_TRUE(host.handshaken("later"));

    // Each failure to route was an error record: the crash-reporting service has its events.
    EXPECT_FALSE(reporting.crash_reports.wait_for_requests(1, e2e::kHangGuard).empty());
    for (auto* service : {&reporting.metrics, &reporting.logs, &reporting.crash_reports}) {
        for (const auto& request : service->requests()) EXPECT_EQ(strict_json_lines(request), "") << request.path;
    }

    host.process().close_stdin();
    e2e::expect_exit_zero(host.process());
    auto err = host.process().read_stderr_all();
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(support::utf8::is_valid(*err)) << support::utf8::escape_ill_formed(*err);
}

// A record whose field was cut inside a character (a foreign page's long origin, shortened for
// the record) becomes a breadcrumb of the next error on its thread, and that error's event reaches
// the crash-reporting service as well-formed JSON, the cut byte written as its escape.
TEST(LenientTexts, ARecordCutInsideACharacterReachesTheCrashReportingServiceAsWellFormedJson) {
    ReportingHost reporting;
    CompanionHost& host = reporting.host;
    ASSERT_EQ(host.announce(), "");
    // 199 bytes, then a character of two bytes that the record's cut at 200 bytes splits.
    const std::string head = "https://" + std::string(191, 'a');
    ASSERT_TRUE(host.main().emit("foreign-event", Json::object(), head + "\xc3\xa9.example"));
    // An error on the thread that read the page's lines: a message for a client that is no text.
    ASSERT_TRUE(host.main().emit("message-for-tcp-socket", Json{{"not", "a text"}}));

    auto requests = reporting.crash_reports.wait_for_requests(1, e2e::kHangGuard);
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(strict_json_lines(requests[0]), "");
    auto event = testing_support::event_of(requests[0]);
    EXPECT_EQ(event["message"]["formatted"], "Failed to forward webview's message ");
    bool refused = false;
    for (const auto& crumb : event["breadcrumbs"]["values"]) {
        if (crumb["message"].get<std::string>().rfind("Refusing the events of a page", 0) != 0) continue;
        refused = true;
        EXPECT_EQ(crumb["data"]["origin"], head + "\\xc3");
    }
    EXPECT_TRUE(refused) << event["breadcrumbs"].dump();
    EXPECT_TRUE(host.handshaken("after"));
}

}  // namespace
