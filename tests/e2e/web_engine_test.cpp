// The host's pages in the real web engine, as its parent starts it: where pages run follows the
// environment, the main window's page is asked of the custom scheme with the command line's
// query, and what a page hands the host through the engine does not bring the host down.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e/support/front_end_host.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_console.h"
#include "e2e/support/page_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;

HostOptions host_options(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env) {
    HostOptions o;
    o.args = std::move(args);
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_PAGE_CHANNEL", "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL",
                          "PELLORY_TELEMETRY_METRICS_URL"})
        o.unset_env.emplace_back(v);
    o.env = std::move(env);
    o.env.emplace_back("PELLORY_LOG_TEXT", "1");
    return o;
}

// The first standard-error line holding `text`, or nullopt when none came in 20 s.
std::optional<std::string> stderr_line_with(HostProcess& host, const std::string& text) {
    return host.read_stderr_matching([&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void expect_clean_exit_after_stdin_ends(HostProcess& host) {
    host.close_stdin();
    expect_exit_zero(host);
}

TEST(WebEngineHost, TheMainPageIsAskedOfTheCustomSchemeWithTheCommandLinesQuery) {
    PELLORY_VIRTUAL_DISPLAY(display);
    HostProcess host(host_options({"-b", "shared-worker", "-d", "enable", "-f", "plugin-host-text-decoration"},
                                  {{"DISPLAY", display}, {"PELLORY_LOG", "info,shell::web_engine=debug"}}));
    EXPECT_TRUE(stderr_line_with(host, "Pages run in the web engine"));
    auto loaded = stderr_line_with(host, "Page loaded");
    ASSERT_TRUE(loaded) << "the main window's page never finished loading";
    EXPECT_NE(loaded->find("vellorane://localhost/index.html?id=main&backgroundWorkerMode=shared-worker"
                           "&backendEnvironment=prod&devToolsMode=enable&sorvel=false"
                           "&features=PluginHostTextDecoration"),
              std::string::npos)
        << *loaded;
    EXPECT_NE(loaded->find("label=main "), std::string::npos) << *loaded;
    expect_clean_exit_after_stdin_ends(host);
}

// A click on a link that opens in a new window reaches the shell plugin's open through its link
// listener, with the link's address as the page gives it: a megabyte of address is checked and
// the host goes on answering; the page's own call with that address is answered too.
TEST(WebEngineHost, ALinkWithAMegabyteAddressIsCheckedAndTheHostLives) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    ASSERT_NO_FATAL_FAILURE(f.start(display, "shared-worker", {"--dev-tools-mode", "enable"}));
    const std::string address = "'https://example.invalid/' + 'a'.repeat(1 << 20)";
    EXPECT_EQ(console(*f.user, "main",
                      "const a = document.createElement('a'); a.href = " + address +
                          "; a.target = '_blank'; document.body.appendChild(a); a.click(); a.remove(); "
                          "a.href.length > (1 << 20)"),
              true);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(console(*f.user, "main",
                      "window.opened = 'waiting'; window.__PELLORY_INTERNALS__.invoke('plugin:shell|open', {path: " +
                          address + "}).then(() => window.opened = 'ok', e => window.opened = String(e)); true"),
              true);
    // The call's outcome, once it has one.
    EXPECT_EQ(console_until(*f.user, "main", "window.opened !== 'waiting' && window.opened"), "ok");
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

TEST(WebEngineHost, WithoutAReachableDisplayPagesUseTheChannelOrStayInert) {
    PageChannel channel;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        const char* line;
    };
    const std::vector<Case> cases{
        {"no display, a page channel", {{"PELLORY_PAGE_CHANNEL", channel.path()}}, "Pages run on the page channel"},
        {"no display, no page channel", {}, "Pages are inert: no reachable display and no page channel"},
        {"a display nobody serves",
         {{"DISPLAY", ":7391"}},
         "Pages are inert: no reachable display and no page channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host(host_options({}, c.env));
        EXPECT_TRUE(stderr_line_with(host, c.line));
        if (c.env.empty() || c.env.front().first != "PELLORY_PAGE_CHANNEL") {
            expect_clean_exit_after_stdin_ends(host);
            continue;
        }
        auto page = channel.accept();
        ASSERT_TRUE(page);
        auto platform = page->call("get_platform_type");
        ASSERT_TRUE(platform);
        EXPECT_EQ((*platform)["data"], "macos");
        expect_clean_exit_after_stdin_ends(host);
    }
}

}  // namespace
}  // namespace e2e
