#include "e2e/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace e2e {
namespace {

constexpr int kStartMillis = 10000;

// Under ctest (PELLORY_TEST_RUNNER, cmake/test_limits.cmake) a test that starts the engine holds
// a slot of the resource "engine", which ctest names in CTEST_RESOURCE_GROUP_<n>.
bool counted_among_engine_tests() {
    const char* runner = std::getenv("PELLORY_TEST_RUNNER");
    if (!runner || std::string(runner) != "ctest") return true;
    const char* groups = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    for (int i = 0, n = groups ? std::atoi(groups) : 0; i < n; ++i) {
        const char* kind = std::getenv(("CTEST_RESOURCE_GROUP_" + std::to_string(i)).c_str());
        if (kind && std::string(kind) == "engine") return true;
    }
    return false;
}

VirtualDisplay start() {
    if (!counted_among_engine_tests())
        return {std::nullopt,
                "this test starts the web engine, but ctest runs it without a slot of the resource \"engine\": "
                "add its suite to cmake/engine_tests.cmake",
                false};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, "pipe failed"};
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) return {std::nullopt, "fork failed"};
    if (pid == 0) {
        // The server ends with the test process.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        int out = ::dup(fds[1]);  // without close-on-exec: Xvfb writes its display number there
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::string fd = std::to_string(out);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMillis);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char c;
        ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        return {std::nullopt, "Xvfb did not start (is it installed?)"};
    }
    return {":" + number, ""};
}

}  // namespace

const VirtualDisplay& virtual_display() {
    static const VirtualDisplay display = start();
    return display;
}

bool engine_tests_required() {
    const char* v = std::getenv("PELLORY_ENGINE_TESTS");
    return v && std::string(v) == "required";
}

}  // namespace e2e
