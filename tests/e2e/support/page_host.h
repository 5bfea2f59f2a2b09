#pragma once
// The host started with its pages on a test's page channel (and the user on a desktop channel),
// and how such a run ends.

#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/desktop_channel.h"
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

// The host with its pages on a page channel and the user on the desktop channel; the main
// window's page connected and loaded (null members when the host did not get that far).
struct PlayedHost {
    PageChannel pages;
    DesktopChannel desktop;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<DesktopConnection> user;
    std::unique_ptr<PageConnection> main;

    PlayedHost() {
        auto options = page_host_options(pages, {});
        options.env.emplace_back("PELLORY_DESKTOP_CHANNEL", desktop.path());
        host = std::make_unique<HostProcess>(std::move(options));
        user = desktop.accept();
        main = pages.accept_label("main");
        if (main) main->read_load();
    }
};

// The host ends by itself within the timeout, with status 0.
inline void expect_exit_zero(HostProcess& host, std::chrono::milliseconds timeout = kHangGuard) {
    auto status = host.wait(timeout);
    ASSERT_TRUE(status.has_value()) << "the host did not end";
    EXPECT_TRUE(status->exited) << "signal " << status->signal;
    EXPECT_EQ(status->code, 0);
}

}  // namespace e2e
