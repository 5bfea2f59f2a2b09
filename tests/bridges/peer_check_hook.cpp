#include "bridges/peer_check_hook.h"

#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <mutex>

namespace test_support::peer_check_hook {
namespace {

using PollFn = int (*)(pollfd*, nfds_t, int);

PollFn system_poll() {
    static const auto real = reinterpret_cast<PollFn>(::dlsym(RTLD_NEXT, "poll"));
    return real;
}

std::mutex mutex;
std::function<void()> pending;
std::chrono::milliseconds wait_limit{0};
std::atomic<bool> armed{false};
std::atomic<bool> done{false};

// The armed action when this call asks for a peer's end, taken so that it runs once. (The
// system's declaration marks the descriptors as written only, though their events are read.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::function<void()> take_action(const pollfd* fds, nfds_t count) {
    if (!armed.load() || count != 1 || (fds[0].events & POLLRDHUP) == 0) return {};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    std::lock_guard lock(mutex);
    if (!pending) return {};
    armed = false;
    return std::move(pending);
}

}  // namespace

Armed::~Armed() {
    std::function<void()> dropped;  // let go outside the lock
    std::lock_guard lock(mutex);
    armed = false;
    dropped = std::move(pending);
}

std::unique_ptr<Armed> before_next_peer_check(std::function<void()> action, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex);
    pending = std::move(action);
    wait_limit = limit;
    done = false;
    armed = true;
    return std::make_unique<Armed>();
}

bool ran() { return done.load(); }

}  // namespace test_support::peer_check_hook

// Every poll of this program goes through here; all but the one armed pass straight on.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    namespace hook = test_support::peer_check_hook;
    if (auto action = hook::take_action(fds, count)) {
        action();
        pollfd until_end{fds[0].fd, POLLRDHUP, 0};
        hook::system_poll()(&until_end, 1, static_cast<int>(hook::wait_limit.count()));
        hook::done = true;
    }
    return test_support::peer_check_hook::system_poll()(fds, count, timeout);
}
