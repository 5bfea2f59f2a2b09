#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstdlib>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sentry/client.h"
#include "app/sentry/dsn.h"
#include "app/sentry/hub.h"
#include "app/sentry/sentry_layer.h"
#include "app/sentry/setup_sentry.h"
#include "app/settings/environment.h"
#include "support/fatal.h"
#include "support/thread_name.h"
#include "testing/crash_envelope.h"
#include "testing/environment.h"
#include "testing/http_server.h"

namespace pellory_host::sentry {
namespace {

using testing_support::crumb_messages;
using testing_support::event_of;
using testing_support::HttpServer;
using Json = nlohmann::json;
using namespace std::chrono_literals;

TEST(Dsn, ParsesTheServiceFormAndRefusesBrokenOnes) {
    auto dsn = parse_dsn("https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4507");
    ASSERT_TRUE(dsn.has_value());
    EXPECT_EQ(dsn->public_key, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(dsn->envelope_url(), "https://o1.ingest.example.io/api/4507/envelope/");
    EXPECT_EQ(dsn->auth_header("c/1"),
              "Sentry sentry_version=7, sentry_client=c/1, sentry_key=0123456789abcdef0123456789abcdef");

    auto with_port = parse_dsn("http://key:secret@127.0.0.1:8443/prefix/42");
    ASSERT_TRUE(with_port.has_value());
    EXPECT_EQ(with_port->envelope_url(), "http://127.0.0.1:8443/prefix/api/42/envelope/");
    EXPECT_EQ(with_port->secret_key, "secret");

    for (const char* broken :
         {"not a dsn", "ftp://key@host/1", "https://host/1", "https://@host/1", "https://key@host", "https://key@host/",
          "https://key@host/abc", "https://key@:80/1", "https://key@host:port/1"})
        EXPECT_FALSE(parse_dsn(broken).has_value()) << broken;
}

TEST(SentryOptions, ProxiesAndCertificatePolicyFromTheEnvironment) {
    using Env = std::map<std::string, std::string>;
    struct Row {
        Env env;
        std::optional<std::string> http, https;
        bool insecure;
    };
    const Row rows[] = {
        {{}, std::nullopt, std::nullopt, false},
        {{{"HTTP_PROXY", "http://p1:8080"}}, "http://p1:8080", "http://p1:8080", false},
        {{{"http_proxy", "http://p2:8080"}, {"https_proxy", "http://p3:8080"}},
         "http://p2:8080",
         "http://p3:8080",
         false},
        {{{"HTTP_PROXY", "http://p1:1"},
          {"http_proxy", "http://p2:2"},
          {"HTTPS_PROXY", "http://p3:3"},
          {"https_proxy", "http://p4:4"}},
         "http://p1:1",
         "http://p3:3",
         false},
        {{{"HTTP_PROXY", "http://bad host:1"}}, std::nullopt, std::nullopt, false},
        {{{"SSL_VERIFY", "false"}}, std::nullopt, std::nullopt, true},
        {{{"SSL_VERIFY", "False"}}, std::nullopt, std::nullopt, false},
        {{{"SSL_VERIFY", "0"}}, std::nullopt, std::nullopt, false},
        {{{"SSL_VERIFY", "true"}}, std::nullopt, std::nullopt, false},
    };
    for (const auto& row : rows) {
        auto options = options_from_environment([&](const char* name) -> std::optional<std::string> {
            auto it = row.env.find(name);
            if (it == row.env.end()) return std::nullopt;
            return it->second;
        });
        std::ostringstream what;
        for (auto& [k, v] : row.env) what << k << "=" << v << " ";
        EXPECT_EQ(options.http_proxy, row.http) << what.str();
        EXPECT_EQ(options.https_proxy, row.https) << what.str();
        EXPECT_EQ(options.accept_invalid_certs, row.insecure) << what.str();
        EXPECT_EQ(options.release, "pellory-host@2.9.1");
        EXPECT_EQ(options.environment, "production");
    }
}

TEST(SentryOptions, AVariableThatIsNotUtf8CountsAsUnset) {
    testing_support::clear_proxy_environment();
    ::setenv("HTTP_PROXY", "http://\xff\xfe:1", 1);
    ::setenv("http_proxy", "http://p2:2", 1);
    auto options = options_from_environment([](const char* name) { return settings::env_text(name); });
    EXPECT_EQ(options.http_proxy, "http://p2:2");
    testing_support::clear_proxy_environment();
}

class CrashReporting : public ::testing::Test {
protected:
    void SetUp() override { testing_support::clear_proxy_environment(); }
    void TearDown() override {
        support::log::reset();
        bind_client(nullptr);
        support::set_fatal_hook(nullptr);
    }

    SentryOptions options_for(const HttpServer& server, bool accept_invalid_certs = true) {
        return options_for(std::to_string(server.port()), accept_invalid_certs);
    }

    SentryOptions options_for(const std::string& port, bool accept_invalid_certs = true) {
        SentryOptions options;
        options.release = release();
        options.dsn = "https://0123456789abcdef0123456789abcdef@127.0.0.1:" + port + "/42";
        options.accept_invalid_certs = accept_invalid_certs;
        return options;
    }

    HttpServer server{HttpServer::Mode::Tls};
};

TEST_F(CrashReporting, ErrorRecordsBecomeEventsCarryingBreadcrumbsAndTheTransportTag) {
    auto client = setup_sentry(options_for(server));
    ASSERT_TRUE(client->is_active());
    process_hub()->set_tag("transport", "tls");
    support::log::install(nullptr, {std::make_shared<SentryLayer>()});

    support::log::debug("pellory_host", "too verbose");
    support::log::info("pellory_host::document_api::router", "routed", {{"conn_id", "conn1"}});
    support::log::warn("pellory_host", "slow");
    support::log::error(std::string(kPageLogTarget), "the page's own error");
    const auto written_at = std::source_location::current();
    support::log::error("pellory_host::logging::api::inner", "Error in listener thread", {{"err", "Os { code: 98 }"}});
    ASSERT_TRUE(client->flush(5s));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/42/envelope/");
    EXPECT_EQ(requests[0].header("content-type"), "application/x-sentry-envelope");
    EXPECT_NE(requests[0].header("x-sentry-auth").find("sentry_key=0123456789abcdef0123456789abcdef"),
              std::string::npos);

    auto event = event_of(requests[0]);
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["message"]["formatted"], "Error in listener thread");
    EXPECT_EQ(event["logger"], "pellory_host::logging::api::inner");
    EXPECT_EQ(event["contexts"]["fields"]["err"], "Os { code: 98 }");
    EXPECT_EQ(event["contexts"]["location"], (Json{{"module_path", "pellory_host::logging::api::inner"},
                                                   {"file", "tests/app/crash_reporting_test.cpp"},
                                                   {"line", written_at.line() + 1}}));
    EXPECT_EQ(event["tags"]["transport"], "tls");
    EXPECT_EQ(event["release"], "pellory-host@2.9.1");
    EXPECT_EQ(event["environment"], "production");
    const auto& crumbs = event["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["message"], "routed");
    EXPECT_EQ(crumbs[0]["level"], "info");
    EXPECT_EQ(crumbs[0]["category"], "pellory_host::document_api::router");
    EXPECT_EQ(crumbs[0]["data"]["conn_id"], "conn1");
    EXPECT_EQ(crumbs[1]["level"], "warning");
}

// Records may carry what a client or a page wrote: a surrogate code unit (a text read as the page
// reads it), a character cut in two. The envelope is strict JSON all the same, each such unit and
// byte written as its escape's text, in messages, fields, names and breadcrumbs alike.
TEST_F(CrashReporting, RecordsHoldingIllFormedTextReachTheServiceAsWellFormedJson) {
    auto client = setup_sentry(options_for(server));
    support::log::install(nullptr, {std::make_shared<SentryLayer>()});
    support::log::warn("pellory_host", "cut", {{"origin", "https://a\xc3"}});
    support::log::error("pellory_host", "not routed: \xed\xa0\x80",
                        {{"action", "\xed\xa0\x80"}, {"q-\xed\xbf\xbf", Json::array({"\xed\xa0\xbd"})}});
    ASSERT_TRUE(client->flush(5s));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    auto event = event_of(requests[0]);  // parses each line strictly
    EXPECT_EQ(event["message"]["formatted"], "not routed: \\ud800");
    EXPECT_EQ(event["contexts"]["fields"], (Json{{"action", "\\ud800"}, {"q-\\udfff", Json::array({"\\ud83d"})}}));
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["data"]["origin"], "https://a\\xc3");
}

// One thread that runs the steps it is given, each before run() returns.
class OtherThread {
public:
    void run(const std::function<void()>& step) {
        std::promise<void> done;
        asio::post(pool_, [&] {
            step();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    asio::thread_pool pool_{1};
};

TEST_F(CrashReporting, EachThreadReportsThroughItsOwnHubMadeFromTheProcessScopeAtItsFirstReport) {
    auto client = setup_sentry(options_for(server));
    support::log::install(nullptr, {std::make_shared<SentryLayer>()});
    constexpr const char* kTarget = "pellory_host";
    OtherThread early, late;

    support::log::info(kTarget, "main before");
    early.run([&] { support::log::info(kTarget, "early first"); });
    process_hub()->set_tag("transport", "tls");
    support::log::warn(kTarget, "main after");
    late.run([&] { support::log::info(kTarget, "late first"); });
    early.run([&] {
        for (int i = 1; i <= 120; ++i) support::log::info(kTarget, "early " + std::to_string(i));
        support::log::error(kTarget, "early fails");
    });
    late.run([&] { support::log::error(kTarget, "late fails"); });
    support::log::error(kTarget, "main fails");
    ASSERT_TRUE(client->flush(5s));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    auto early_event = event_of(requests[0]), late_event = event_of(requests[1]), main_event = event_of(requests[2]);

    auto early_crumbs = crumb_messages(early_event);
    ASSERT_EQ(early_crumbs.size(), 100u) << "at most 100 breadcrumbs per scope";
    EXPECT_EQ(early_crumbs.front(), "early 21");
    EXPECT_EQ(early_crumbs.back(), "early 120");
    EXPECT_FALSE(early_event.contains("tags")) << "its hub was made before the tag was set";

    EXPECT_EQ(crumb_messages(late_event), (std::vector<std::string>{"main before", "main after", "late first"}));
    EXPECT_EQ(late_event["tags"]["transport"], "tls");

    EXPECT_EQ(crumb_messages(main_event), (std::vector<std::string>{"main before", "main after"}));
    EXPECT_EQ(main_event["tags"]["transport"], "tls");
}

TEST_F(CrashReporting, CertificatesAreCheckedUnlessSslVerifyIsFalse) {
    auto client = setup_sentry(options_for(server, /*accept_invalid_certs=*/false));
    support::log::install(nullptr, {std::make_shared<SentryLayer>()});
    support::log::error("pellory_host", "refused by the certificate check");
    ASSERT_TRUE(client->flush(5s));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashReporting, EmptyDsnDisablesTheClient) {
    SentryOptions options;
    auto client = setup_sentry(options);
    EXPECT_FALSE(client->is_active());
    support::log::install(nullptr, {std::make_shared<SentryLayer>()});
    support::log::error("pellory_host", "goes nowhere");
    EXPECT_FALSE(current_hub()->capture_fatal("goes nowhere").has_value());
    EXPECT_TRUE(client->flush(0ms));
}

TEST_F(CrashReporting, BrokenDsnStopsStartUp) {
    SentryOptions options;
    options.dsn = "https://missing-project@example.invalid";
    EXPECT_DEATH(setup_sentry(options), "invalid value for DSN");
}

TEST_F(CrashReporting, FatalEventsGoOutAtOnceBesideTheErrorInFlightAndTheFullQueue) {
    // The endpoint holds its answers: one error is in flight and the errors behind it fill the
    // queue before the fatal errors come.
    server.hold_responses();
    auto client = setup_sentry(options_for(server));
    auto hub = process_hub();
    auto error = [](int i) {
        return Json{{"level", "error"}, {"message", {{"formatted", "error " + std::to_string(i)}}}};
    };
    ASSERT_TRUE(hub->capture_event(error(0)));
    ASSERT_EQ(server.wait_for_requests(1).size(), 1u) << "the first error in flight";
    for (int i = 1; i <= 30; ++i) ASSERT_TRUE(hub->capture_event(error(i))) << i;
    EXPECT_FALSE(hub->capture_event(error(31))) << "the queue keeps its bound of 30";

    std::multiset<std::string> fatal_values;
    for (std::size_t i = 0; i < Transport::kFatalPlaces; ++i) {
        fatal_values.insert("invariant broken " + std::to_string(i));
        EXPECT_TRUE(hub->capture_fatal("invariant broken " + std::to_string(i))) << i;
    }
    EXPECT_FALSE(hub->capture_fatal("one more")) << "fatal events have a bound of their own";
    // Each fatal event reaches the endpoint while the error is still held there.
    const std::size_t fatal_events = Transport::kFatalPlaces;
    auto requests = server.wait_for_requests(1 + fatal_events, 20s);
    ASSERT_EQ(requests.size(), 1 + fatal_events);
    std::multiset<std::string> arrived;
    for (std::size_t i = 1; i <= fatal_events; ++i) {
        auto event = event_of(requests[i]);
        EXPECT_EQ(event["level"], "fatal") << i;
        arrived.insert(event["exception"]["values"][0]["value"].get<std::string>());
    }
    EXPECT_EQ(arrived, fatal_values);
    EXPECT_FALSE(client->flush(100ms)) << "the held requests are not yet answered";
    server.release();
    EXPECT_TRUE(client->flush(20s));

    requests = server.requests();
    ASSERT_EQ(requests.size(), 1 + fatal_events + 30);
    EXPECT_EQ(event_of(requests[0])["message"]["formatted"], "error 0");
    for (std::size_t i = 1 + fatal_events; i < requests.size(); ++i)
        EXPECT_EQ(event_of(requests[i])["message"]["formatted"], "error " + std::to_string(i - fatal_events)) << i;
}

TEST_F(CrashReporting, FatalErrorOnAWorkerIsDeliveredBeforeTheProcessAborts) {
    // A forked child of this threaded process can inherit a lock that another thread held at the fork, and
    // hang. The child is started afresh instead; it runs this test again from its start, with a server of its
    // own, and reports to this process's server, whose port it inherits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kPortVariable = "PELLORY_TEST_FATAL_REPORT_PORT";
    ::setenv(kPortVariable, std::to_string(server.port()).c_str(), /*overwrite=*/0);
    auto options = options_for(std::string(std::getenv(kPortVariable)));
    EXPECT_DEATH(
        {
            auto client = setup_sentry(options);
            process_hub()->set_tag("transport", "tcp");
            std::thread([] {
                support::name_this_thread("unit-worker");
                support::fatal("worker invariant broken");
            }).join();
        },
        "thread 'unit-worker' panicked at tests/app/crash_reporting_test.cpp:[0-9]+: worker invariant broken");
    ::unsetenv(kPortVariable);
    auto requests = server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    auto event = event_of(requests[0]);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "worker invariant broken");
    EXPECT_FALSE(event["exception"]["values"][0]["stacktrace"]["frames"].empty());
    EXPECT_EQ(event["tags"]["transport"], "tcp");
}

}  // namespace
}  // namespace pellory_host::sentry
