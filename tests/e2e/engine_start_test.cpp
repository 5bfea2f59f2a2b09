// The web engine's start on a display whose X server goes away behind the host: a server that
// resets when its last client leaves (as Xvfb does unless told not to) must not be resetting when
// GTK connects, and a host whose engine cannot start says so on standard error and ends with a
// failure instead of serving inert pages. The display is a proxy in front of the virtual display,
// whose rule makes each situation happen every time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/process_limits.h"
#include "e2e/support/proxy_display.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(EngineStart, GtkConnectsBeforeTheProbedDisplayCanResetAndEveryFirstHandshakeIsAnswered) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const char* mode : {"iframe", "shared-worker"}) {
        SCOPED_TRACE(mode);
        ProxyDisplay resetting(display, ProxyDisplay::Rule::ResetsWhenEmpty);
        ASSERT_FALSE(resetting.name().empty()) << "no free display number";
        FrontEndHost f;
        ASSERT_NO_FATAL_FAILURE(f.start(resetting.name(), mode));
        EXPECT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
        EXPECT_EQ(resetting.refused(), 0);
        ASSERT_NO_FATAL_FAILURE(f.stop());
    }
}

// A host started with the usual soft limit on open descriptors raises its own to the hard one,
// and the engine's processes that it starts run with the soft limit the host was given.
TEST(EngineStart, TheHostRaisesItsDescriptorLimitAndItsEngineProcessesKeepTheGivenOne) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    f.descriptor_limit = {{1024, 4096}};
    ASSERT_NO_FATAL_FAILURE(f.start(display));  // the page has loaded and answered a handshake
    EXPECT_EQ(soft_descriptor_limit(f.host->pid()), 4096u);
    const auto started = descendants(f.host->pid());
    EXPECT_FALSE(started.empty()) << "the engine started no process";
    for (pid_t pid : started) EXPECT_EQ(soft_descriptor_limit(pid), 1024u) << "process " << pid;
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

TEST(EngineStart, AHostWhoseEngineCannotStartSaysSoAndEndsWithAFailure) {
    PELLORY_VIRTUAL_DISPLAY(display);
    // Whatever the log's settings, the reason reaches standard error.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> log;
    };
    const Case cases[] = {
        {"records as text", {{"PELLORY_LOG_TEXT", "1"}}},
        {"no text log", {}},
        {"no records at all", {{"PELLORY_LOG", ""}, {"PELLORY_LOG_TEXT", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The display answers the host's probe, and is gone when GTK connects.
        ProxyDisplay vanishing(display, ProxyDisplay::Rule::FirstOnly);
        ASSERT_FALSE(vanishing.name().empty()) << "no free display number";
        HostOptions o;
        o.unset_env = host_cli_variables();
        for (const char* v : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_PAGE_CHANNEL", "PELLORY_DESKTOP_CHANNEL"})
            o.unset_env.emplace_back(v);
        o.env = c.log;
        o.env.emplace_back("DISPLAY", vanishing.name());
        HostProcess host(o);
        const std::string said =
            "pellory-host: the web engine cannot start on the display \"" + vanishing.name() + "\"; the host exits";
        EXPECT_TRUE(host.read_stderr_matching([&](const std::string& line) { return line == said; }))
            << "the host never said that its engine cannot start";
        auto status = host.wait();
        ASSERT_TRUE(status) << "the host goes on with inert pages";
        EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
        EXPECT_EQ(status->code, 1);
        EXPECT_GE(vanishing.refused(), 1);
    }
}

}  // namespace
}  // namespace e2e
