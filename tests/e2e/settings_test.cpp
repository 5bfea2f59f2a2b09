// Settings from the environment that the host cannot read: each is reported once on standard
// error, naming the variable, the value and what the host does instead; a value that is not UTF-8
// counts as unset; a DSN that does not parse stops start-up with a record that says where it came
// from.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/support/host_process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct HostRun {
    ExitStatus status;
    std::string err;
};

HostRun run_host(const std::string& variable, const std::string& value) {
    HostOptions o;
    o.args = {"--transport", "tcp"};
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_PAGE_CHANNEL", "PELLORY_WORKER_THREADS",
                          "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL", "PELLORY_TELEMETRY_METRICS_URL"})
        o.unset_env.emplace_back(v);
    o.env = {{variable, value}};
    o.close_stdin = true;  // the host ends as soon as it has started
    HostProcess host(o);
    auto err = host.read_stderr_all();
    auto status = host.wait();
    EXPECT_TRUE(err && status);
    return {status.value_or(ExitStatus{}), err.value_or("")};
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Settings, AnUnreadableValueIsReportedOnceWithWhatIsUsedInstead) {
    const std::string processors = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    const std::string workers_instead =
        "is not a whole number from 1 to 1024; using " + processors + ", one worker thread per processor\n";
    struct Case {
        std::string variable;
        std::string value;
        std::string notice;  // empty: the value is taken without a word
    };
    const std::vector<Case> cases{
        {"PELLORY_WORKER_THREADS", "0", R"(PELLORY_WORKER_THREADS="0" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "-1", R"(PELLORY_WORKER_THREADS="-1" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "abc", R"(PELLORY_WORKER_THREADS="abc" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "3abc", R"(PELLORY_WORKER_THREADS="3abc" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "1025", R"(PELLORY_WORKER_THREADS="1025" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "a\"b\n", R"(PELLORY_WORKER_THREADS="a\"b\n" )" + workers_instead},
        {"PELLORY_WORKER_THREADS", "3", ""},
        {"PELLORY_WORKER_THREADS", "", ""},
        {"PELLORY_WORKER_THREADS", "\xff", ""},  // not UTF-8: unset
        {"PELLORY_WORKER_THREADS", "3\xff", ""},
        {"PELLORY_LOG_TEXT", "yes",
         R"(PELLORY_LOG_TEXT="yes" is not 1 (records as text on standard error) or 0; )"
         "no records are written to standard error\n"},
        {"PELLORY_LOG_TEXT", "0", ""},
        {"PELLORY_LOG_TEXT", "1\xff", ""},  // not UTF-8: unset, so no records either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable + "=" + c.value);
        HostRun run = run_host(c.variable, c.value);
        EXPECT_TRUE(run.status.exited && run.status.code == 0) << run.err;
        EXPECT_EQ(run.err.find('\xff'), std::string::npos) << "a raw byte on standard error";
        EXPECT_EQ(run.err.find(" INFO "), std::string::npos) << "no case turns the text layer on: " << run.err;
        if (c.notice.empty()) {
            EXPECT_EQ(run.err.find(c.variable), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(count(run.err, "pellory-host: " + c.notice), 1u) << run.err;
            EXPECT_EQ(count(run.err, c.variable), 1u) << run.err;
        }
    }
}

TEST(Settings, ADsnThatDoesNotParseStopsStartUpNamingWhereItCameFrom) {
    HostRun run = run_host("PELLORY_SENTRY_DSN", "https://missing-project@example.invalid");
    EXPECT_FALSE(run.status.exited && run.status.code == 0);
    EXPECT_NE(run.err.find("invalid value for DSN (from the environment variable PELLORY_SENTRY_DSN)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("missing-project"), std::string::npos) << "the DSN's key is not repeated: " << run.err;
}

}  // namespace
}  // namespace e2e
