// A test-only build of the host: the real process entry, plus one way to cause a fatal error
// from outside. SIGUSR1 is blocked in every thread; a thread of its own waits for it and then
// reports a fatal error, as a broken invariant on any thread would.

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "app/entry.h"
#include "support/fatal.h"

int main(int argc, char** argv) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every thread started later
    std::thread([set] {
        int signal = 0;
        if (sigwait(&set, &signal) == 0) support::fatal("probe: fatal error on request");
    }).detach();
    return pellory_host::main_entry(argc, argv);
}
