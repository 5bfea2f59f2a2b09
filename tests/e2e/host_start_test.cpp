// The host as its parent starts it: exit statuses of the command line, standard descriptors,
// start-up and shutdown, and a page talking to the host through the page channel.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "e2e/support/hang_guard.h"
#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "support/sanitizers.h"

namespace e2e {
namespace {

HostOptions clean(std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> env = {}) {
    HostOptions o;
    o.args = std::move(args);
    o.env = std::move(env);
    o.unset_env = host_cli_variables();
    for (const char* v : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_PAGE_CHANNEL"}) o.unset_env.push_back(v);
    return o;
}

TEST(HostStart, HelpGoesToStandardOutputWithStatusZero) {
    HostProcess host(clean({"--help"}));
    auto out = host.read_stdout_all();
    auto err = host.read_stderr_all();
    auto status = host.wait();
    ASSERT_TRUE(status && out && err);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_NE(out->find("Usage: Pellory App [OPTIONS]"), std::string::npos);
    EXPECT_NE(out->find("Specify the dev tools mode."), std::string::npos);
    EXPECT_EQ(out->find("--transport"), std::string::npos);
    EXPECT_EQ(*err, "");
}

TEST(HostStart, UsageErrorsEndWithStatusTwoBeforeAnyRecord) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
    };
    const std::vector<Case> cases{
        {{"--version"}, {}},
        {{"--transport", "udp"}, {}},
        {{"-d", "open-all", "-d", "open-all"}, {}},
        {{}, {{"ENABLE_TRANSPORT_OPTIMIZATIONS", "1"}}},
        {{}, {{"FEATURES", "plugin-host-text-decoration,plugin-vund-inline-card"}}},
        {{"--backend-environment", "PROD"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto options = clean(c.args, c.env);
        options.env.emplace_back("PELLORY_LOG_TEXT", "1");
        HostProcess host(options);
        auto out = host.read_stdout_all();
        auto err = host.read_stderr_all();
        auto status = host.wait();
        ASSERT_TRUE(status && out && err);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 2);
        EXPECT_EQ(*out, "");
        EXPECT_NE(err->find("Usage: Pellory App"), std::string::npos) << *err;
        EXPECT_EQ(err->find("Started."), std::string::npos) << *err;
    }
}

TEST(HostStart, RunsUntilStandardInputEndsThenExitsZeroAfterTheShutdownRecord) {
    HostProcess host(
        clean({"-f", "plugin-host-text-decoration", "-m", "--transport", "tcp", "--clickthrough-mode", "x"},
              {{"PELLORY_LOG_TEXT", "1"}}));
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) {
        auto line = host.read_stderr_line();
        ASSERT_TRUE(line) << "start-up record " << i << " missing";
        EXPECT_EQ(line->find("transport"), std::string::npos) << *line;
        EXPECT_EQ(line->find("clickthrough"), std::string::npos) << *line;
        lines.push_back(*line);
    }
    EXPECT_NE(lines[0].find("INFO pellory_host: Started."), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("features               = [PluginHostTextDecoration]"), std::string::npos);
    EXPECT_NE(lines[5].find("sorvel                 = true"), std::string::npos);
    EXPECT_FALSE(host.wait(std::chrono::milliseconds(0)));  // still running

    host.close_stdin();
    auto rest = host.read_stderr_all();
    auto status = host.wait();
    ASSERT_TRUE(status && rest);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_NE(rest->find("Shutdown signal received, exiting."), std::string::npos) << *rest;
    EXPECT_EQ(rest->find("transport"), std::string::npos);
}

TEST(HostStart, WithoutLogVariablesNothingIsWrittenToStandardError) {
    HostProcess host(clean());
    host.close_stdin();
    auto err = host.read_stderr_all();
    auto status = host.wait();
    ASSERT_TRUE(status && err);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(*err, "");
}

// The sanitizers reserve far more address space than a limit that stops thread creation leaves.
using support::kSanitized;

TEST(HostStart, ARuntimeWhoseWorkersCannotStartStopsStartUpWithItsOwnError) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    auto options = clean({"--transport", "tcp"}, {{"PELLORY_WORKER_THREADS", "1024"}});
    // Room for the host to start, not for the stacks of 1024 worker threads.
    options.address_space_limit = 1ul << 30;
    HostProcess host(options);
    auto err = host.read_stderr_all(std::chrono::seconds(20));
    auto status = host.wait(std::chrono::seconds(20));
    ASSERT_TRUE(status && err);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGABRT);
    EXPECT_TRUE(
        std::regex_match(*err, std::regex("thread 'main' panicked at src/app/entry\\.cpp:[0-9]+: failed to build "
                                          "the runtime: cannot start worker thread [0-9]+ of 1024: [^\\n]+\\n")))
        << *err;
}

TEST(HostStart, AllThreeStandardDescriptorsClosedStillStartsAndEnds) {
    // Descriptor 0 becomes /dev/null, which ends at once: the host shuts down with 0.
    auto options = clean({}, {{"PELLORY_LOG_TEXT", "1"}});
    options.close_stdin = options.close_stdout = options.close_stderr = true;
    HostProcess host(options);
    auto status = host.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(HostStart, ClosedOutputDescriptorsAreReopenedOnDevNull) {
    PageChannel channel;
    auto options = clean({}, {{"PELLORY_PAGE_CHANNEL", channel.path()}});
    options.close_stdout = options.close_stderr = true;
    HostProcess host(options);
    auto page = channel.accept();  // the host is past its start-up once its page connects
    ASSERT_TRUE(page);
    for (int fd : {1, 2}) {
        char target[256] = {};
        std::string link = "/proc/" + std::to_string(host.pid()) + "/fd/" + std::to_string(fd);
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0) << link;
        EXPECT_STREQ(target, "/dev/null");
    }
    // The main thread carries the name "main".
    char comm[64] = {};
    std::string comm_path = "/proc/" + std::to_string(host.pid()) + "/comm";
    FILE* f = std::fopen(comm_path.c_str(), "r");
    ASSERT_TRUE(f);
    ASSERT_TRUE(std::fgets(comm, sizeof comm, f));
    std::fclose(f);
    EXPECT_STREQ(comm, "main\n");
    host.close_stdin();
    auto status = host.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

TEST(HostStart, BrokenStandardErrorDoesNotKillTheHost) {
    // The parent stops reading standard error; the shutdown record then meets a broken pipe.
    HostProcess host(clean({}, {{"PELLORY_LOG_TEXT", "1"}}));
    ASSERT_TRUE(host.read_stderr_line());
    host.close_stderr();
    host.close_stdin();
    auto status = host.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited) << "signal " << status->signal;
    EXPECT_EQ(status->code, 0);
}

// Names of the process's threads, as /proc lists them.
std::multiset<std::string> thread_names(pid_t pid) {
    std::multiset<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.insert(name);
    }
    return names;
}

TEST(HostStart, ThreadsAreNamedByTheirJob) {
    PageChannel channel;
    HostProcess host(clean({}, {{"PELLORY_PAGE_CHANNEL", channel.path()}, {"PELLORY_WORKER_THREADS", "2"}}));
    auto page = channel.accept();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->read_load());
    ASSERT_TRUE(page->call("no_such_command"));  // the page channel's reader and the workers are running
    // Each thread names itself once it runs, so a thread just started still has its starter's name:
    // the names are read until every job has its own (a hang guard, not a deadline).
    const std::map<std::string, size_t> jobs = {
        {"main", 1}, {"pellory-worker", 2}, {"page-channel", 1}, {"stdin-reader", 1}, {"doc-server", 1}};
    std::multiset<std::string> names;
    for (auto end = std::chrono::steady_clock::now() + e2e::kHangGuard; std::chrono::steady_clock::now() < end;) {
        names = thread_names(host.pid());
        if (std::all_of(jobs.begin(), jobs.end(),
                        [&](const auto& job) { return names.count(job.first) == job.second; }) &&
            names.count("doc-connection") >= 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(names.count("main"), 1u);
    EXPECT_EQ(names.count("pellory-worker"), 2u);
    EXPECT_EQ(names.count("page-channel"), 1u);
    EXPECT_EQ(names.count("stdin-reader"), 1u);
    EXPECT_EQ(names.count("doc-server"), 1u);
    EXPECT_GE(names.count("doc-connection"), 1u);
}

TEST(HostStart, MainPageLoadsItsAddressAndItsInvokesAreAnswered) {
    PageChannel channel;
    HostProcess host(clean({"-d", "enable"}, {{"PELLORY_PAGE_CHANNEL", channel.path()}}));
    auto page = channel.accept();
    ASSERT_TRUE(page);
    auto load = page->read_load();
    ASSERT_TRUE(load);
    EXPECT_EQ((*load)["label"], "main");
    EXPECT_EQ((*load)["url"],
              "vellorane://localhost/index.html?id=main&backgroundWorkerMode=iframe&backendEnvironment=prod"
              "&devToolsMode=enable&sorvel=false");

    auto answer = page->call("no_such_command", {{"a", 1}});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["status"], "error");
    EXPECT_EQ((*answer)["error"], "Command no_such_command not found");

    // Malformed lines and page events nobody listens to are ignored; the channel stays usable.
    ASSERT_TRUE(page->send({{"kind", "mystery"}}));
    ASSERT_TRUE(page->emit("line-for-stdout", "hello"));
    auto again = page->call("still_missing");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["error"], "Command still_missing not found");

    host.close_stdin();
    auto status = host.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

}  // namespace
}  // namespace e2e
