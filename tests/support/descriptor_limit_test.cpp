#include "support/descriptor_limit.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

// What a program started by `start` wrote to its standard output, which `start` hands it as
// descriptor `out`, and whether it ended with status 0.
std::pair<std::string, bool> output_of(const std::function<int(pid_t*, int out)>& start) {
    int fds[2];
    if (::pipe(fds) != 0) return {"no pipe", false};
    pid_t pid = -1;
    const int started = start(&pid, fds[1]);
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    if (started != 0) return {"not started: " + std::to_string(started), false};
    int status = 0;
    return {text, ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// A process that has raised its descriptor limit starts every program with the soft limit it was
// given, however the program is started, and hands it the descriptors the start set up; a program
// that does not exist is refused as the C library refuses it.
TEST(DescriptorLimit, EveryProgramStartedAfterTheRaiseBeginsWithTheGivenSoftLimit) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 512) GTEST_SKIP() << "a hard limit too low to raise to";
    limit.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto limits = support::raise_descriptor_limit();
    ASSERT_EQ(limits.given, 200u);
    ASSERT_GT(limits.now, 200u);

    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("ulimit -n"), nullptr};
    auto spawn = [&](bool search) {
        return [&argv, search](pid_t* pid, int out) {
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_adddup2(&actions, out, 1);
            const int result = search ? ::posix_spawnp(pid, "sh", &actions, nullptr, argv, environ)
                                      : ::posix_spawn(pid, "/bin/sh", &actions, nullptr, argv, environ);
            ::posix_spawn_file_actions_destroy(&actions);
            return result;
        };
    };
    struct Case {
        const char* how;
        std::function<int(pid_t*, int)> start;
    };
    const Case cases[] = {
        {"posix_spawn by the program's path", spawn(false)},
        {"posix_spawnp by the program's name", spawn(true)},
        {"fork, then exec",
         [&argv](pid_t* pid, int out) {
             *pid = ::fork();
             if (*pid == 0) {
                 ::dup2(out, 1);
                 ::execv("/bin/sh", argv);
                 ::_exit(127);
             }
             return *pid > 0 ? 0 : errno;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const auto [text, ok] = output_of(c.start);
        EXPECT_EQ(text, "200\n");
        EXPECT_TRUE(ok);
    }

    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, "/nonexistent/pellory-program", nullptr, nullptr, argv, environ), ENOENT);
    EXPECT_EQ(::posix_spawnp(&pid, "pellory-no-such-program", nullptr, nullptr, argv, environ), ENOENT);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a process was left behind";
}

}  // namespace
