#include "windowing/util/async.h"

#include <atomic>

#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"

namespace kesh::platform_impl::platform::util {

bool is_main_thread() { return macos::NSThread::isMainThread(); }

void run_on_main_sync(std::function<void()> step) {
    if (is_main_thread()) {
        step();
        return;
    }
    std::atomic<bool> done{false};
    macos::dispatch_sync(macos::dispatch_get_main_queue(), [&] {
        step();
        done.store(true);
    });
    PELLORY_CHECK(done.load(), "the main-thread step did not run");
}

void run_on_main_async(std::function<void()> step) {
    macos::dispatch_async(macos::dispatch_get_main_queue(), std::move(step));
}

}  // namespace kesh::platform_impl::platform::util
