// The web engine's start on a display whose X server goes away behind the host: a server that
// resets when its last client leaves (as Xvfb does unless told not to) must not be resetting when
// GTK connects, and a host whose engine cannot start says so on standard error and ends with a
// failure instead of serving inert pages. The display is a proxy in front of the virtual display,
// whose rule makes each situation happen every time. Every process the engine starts keeps the
// descriptor limit the host was given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/process_limits.h"
#include "e2e/support/proxy_display.h"
#include "e2e/support/virtual_display.h"
#include "support/descriptor_limit.h"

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

// The name the system gives a process (cut to 15 bytes).
std::string process_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The program a process runs; empty once it is gone.
std::string program_of(pid_t pid) {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).string();
}

// The processes the host and its engine started, each once it runs its own program: a new process
// runs the host's program until it starts another (it carries the host's name for that moment),
// and one that the host's helper starts (support/descriptor_limit.h) is the helper for a moment
// after. Those that ended meanwhile are left out.
std::vector<pid_t> started_programs(pid_t host) {
    using namespace std::chrono_literals;
    const std::string helper = std::string(support::kGivenLimitProgram).substr(0, 15);
    const std::string host_program = program_of(host);
    std::vector<pid_t> started;
    for (pid_t pid : descendants(host)) {
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        while ((program_of(pid) == host_program || process_name(pid) == helper) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        if (std::filesystem::exists("/proc/" + std::to_string(pid))) started.push_back(pid);
    }
    return started;
}

// A host started with a small soft limit on open descriptors raises its own to the hard one, and
// every process that it or its engine starts begins with the soft limit the host was given: those
// of the main window, that of a window the page creates, and the spare web process that the
// engine starts once that window's page has loaded, at a moment of its own choosing.
TEST(EngineStart, TheHostRaisesItsDescriptorLimitAndEveryProcessItsEngineStartsKeepsTheGivenOne) {
    using namespace std::chrono_literals;
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    f.descriptor_limit = {{64, 4096}};
    // Developer tools are on, so that the user may type into the main view's console.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "iframe", {"--dev-tools-mode", "enable"}));
    EXPECT_EQ(soft_descriptor_limit(f.host->pid()), 4096u);

    EXPECT_EQ(console(*f.user, "main",
                      "window.__PELLORY__.core.invoke('plugin:webview|create_webview_window', { options: { label: "
                      "'w-limit', url: 'vellorane://localhost/index.html?id=w-limit&devToolsMode=enable', "
                      "devtools: true } }); true"),
              true);
    console_until(*f.user, "w-limit", "typeof window.__PELLORY__ === 'object' && document.readyState === 'complete'");
    // The network process, the web processes of the two views, and the spare web process that the
    // engine keeps for the next view, which it starts after a view's page has loaded.
    constexpr std::size_t kEngineProcesses = 4;
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (descendants(f.host->pid()).size() < kEngineProcesses && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);

    const auto started = started_programs(f.host->pid());
    EXPECT_GE(started.size(), kEngineProcesses) << "the engine has not started the spare web process";
    for (pid_t pid : started)
        EXPECT_EQ(soft_descriptor_limit(pid), 64u) << "process " << pid << " (" << process_name(pid) << ")";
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
