// A test-only build of the host: the real process entry, plus ways to make it fail from outside.
// SIGUSR1's handler wakes a thread of its own, "probe-worker", through a pipe (whichever thread
// the signal lands on, including threads that libraries start before main), and that thread does
// what PELLORY_PROBE_ACTION names:
//   fatal (or unset)  reports a fatal error, as a broken invariant on any thread would;
//   fatal-twice       reports a fatal error, and a thread of its own, "probe-second", reports
//                     another a few milliseconds later;
//   records           writes an INFO record, has the main thread write a WARN record, then
//                     writes an ERROR record;
//   overflow          has the main thread recurse without end, overflowing its stack.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "app/entry.h"
#include "platform/macos/dispatch/dispatch.h"
#include "support/fatal.h"
#include "support/log.h"
#include "support/thread_name.h"

namespace {

constexpr std::string_view kTarget = "pellory_host::probe";

int wake_fds[2] = {-1, -1};

void on_usr1(int) {
    char byte = 1;
    (void)!::write(wake_fds[1], &byte, 1);
}

// Never reaches zero; it only keeps the compiler from seeing a recursion without end.
volatile long g_depth_left = -1;

// Each call touches a new page of the stack, so the recursion meets the guard page, not a place
// below it.
[[gnu::noinline]] long recurse(volatile char* outer) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(outer ? outer[0] + 1 : 0);
    const long left = g_depth_left;
    if (left == 0) return frame[0];
    g_depth_left = left - 1;
    return recurse(frame) + frame[0];
}

void run_on_main_thread_and_wait(std::function<void()> work) {
    std::promise<void> done;
    macos::dispatch_async(macos::dispatch_get_main_queue(), [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void act(std::string_view action) {
    if (action == "records") {
        support::log::info(kTarget, "probe worker is ready");
        run_on_main_thread_and_wait([] { support::log::warn(kTarget, "probe: main thread warning"); });
        support::log::error(kTarget, "probe: error record on request");
    } else if (action == "overflow") {
        macos::dispatch_async(macos::dispatch_get_main_queue(), [] { recurse(nullptr); });
    } else if (action == "fatal-twice") {
        std::thread([] {
            support::name_this_thread("probe-second");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            support::fatal("probe: second fatal error on request");
        }).detach();
        support::fatal("probe: fatal error on request");
    } else {
        support::fatal("probe: fatal error on request");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (::pipe2(wake_fds, O_CLOEXEC) != 0) return 1;
    // Above the standard descriptors, which the entry re-opens when they start closed.
    for (int& fd : wake_fds) {
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = moved;
    }
    const char* chosen = std::getenv("PELLORY_PROBE_ACTION");
    std::thread([chosen = std::string(chosen ? chosen : "fatal")] {
        support::name_this_thread("probe-worker");
        char byte = 0;
        if (::read(wake_fds[0], &byte, 1) == 1) act(chosen);
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_usr1;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    return pellory_host::main_entry(argc, argv);
}
