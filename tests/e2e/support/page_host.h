#pragma once
// The host started with its pages on a test's page channel, and how such a run ends.

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"

namespace e2e {

// Pages on `channel`; no command-line, logging, crash-reporting or telemetry setting comes from
// the test's own environment.
inline HostOptions page_host_options(const PageChannel& channel, std::vector<std::string> args) {
    HostOptions o;
    o.args = std::move(args);
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL",
                          "PELLORY_TELEMETRY_METRICS_URL"})
        o.unset_env.emplace_back(v);
    o.env = {{"PELLORY_PAGE_CHANNEL", channel.path()}};
    return o;
}

// The host ends by itself within the timeout, with status 0.
inline void expect_exit_zero(HostProcess& host, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    auto status = host.wait(timeout);
    ASSERT_TRUE(status.has_value()) << "the host did not end";
    EXPECT_TRUE(status->exited) << "signal " << status->signal;
    EXPECT_EQ(status->code, 0);
}

}  // namespace e2e
