// A test-only build of the host: the real process entry, plus one way to cause a fatal error
// from outside. SIGUSR1's handler wakes a thread of its own through a pipe (whichever thread
// the signal lands on, including threads that libraries start before main), and that thread
// reports a fatal error, as a broken invariant on any thread would.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "app/entry.h"
#include "support/fatal.h"

namespace {

int wake_fds[2] = {-1, -1};

void on_usr1(int) {
    char byte = 1;
    (void)!::write(wake_fds[1], &byte, 1);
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
    std::thread([] {
        char byte = 0;
        if (::read(wake_fds[0], &byte, 1) == 1) support::fatal("probe: fatal error on request");
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_usr1;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    return pellory_host::main_entry(argc, argv);
}
