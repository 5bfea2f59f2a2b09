/*
 * Implements the main queue as a mutex-guarded list of closures. Submitting appends a closure and
 * wakes the main run loop; draining takes the whole list and runs it in order. The synchronous
 * form is built on the asynchronous one and blocks until its closure has signalled, so it depends
 * on the main thread draining the queue.
 */
#include "platform/macos/dispatch/dispatch.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/macos/core_foundation/internal.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"

namespace macos {

struct dispatch_queue_s {
    std::mutex mutex;
    std::deque<std::function<void()>> steps;
};

namespace {

dispatch_queue_s& main_queue() {
    // Allocated once and never freed, so threads that still submit during program exit do not meet
    // a destroyed queue.
    static auto* q = new dispatch_queue_s;
    return *q;
}

void check_queue(dispatch_queue_t queue) {
    // Any other pointer, null included, stops the program before it is dereferenced.
    if (queue != &main_queue()) support::fatal("dispatch: only the main queue is available");
}

}  // namespace

dispatch_queue_t dispatch_get_main_queue() { return &main_queue(); }

void dispatch_async(dispatch_queue_t queue, std::function<void()> block) {
    check_queue(queue);
    {
        std::lock_guard lock(queue->mutex);
        queue->steps.push_back(std::move(block));
    }
    // A run loop asleep with nothing else to do would not notice the new step. The lock is already
    // released here, so the woken thread does not have to wait for it.
    CFRunLoopWakeUp(CFRunLoopGetMain());
}

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
    // Only the pointer is captured, so the context must stay valid until the step has run.
    dispatch_async(queue, [context, work] { work(context); });
}

void dispatch_sync(dispatch_queue_t queue, std::function<void()> block) {
    check_queue(queue);
    if (pthread_main_np()) support::fatal("dispatch_sync on the main queue from the main thread would deadlock");
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared with the step, so the mutex and condition outlive the waiter, which may return while
    // the step is still notifying or unlocking.
    auto done = std::make_shared<Done>();
    dispatch_async(queue, [block = std::move(block), done] {
        block();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->mutex);
    // The flag covers a step that finished before the wait began, as well as spurious wake-ups.
    done->cv.wait(lock, [&] { return done->done; });
}

void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
    dispatch_sync(queue, [context, work] { work(context); });
}

namespace internal {

bool drain_main_queue_once() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(main_queue().mutex);
        // Taking the list under the lock and running it without lets a step submit more work
        // without deadlocking. If A submits B, the first call runs A, the second runs B, and a
        // third returns false.
        batch.swap(main_queue().steps);
    }
    // Steps submitted while these run wait for the next pass.
    for (size_t i = 0; i < batch.size(); ++i) batch[i]();
    return !batch.empty();
}

bool main_queue_has_work() {
    std::lock_guard lock(main_queue().mutex);
    return !main_queue().steps.empty();
}

void reset_main_queue() {
    std::lock_guard lock(main_queue().mutex);
    // Drops the steps without running them, so no thread may be waiting in dispatch_sync at this
    // point: its signal would never come.
    main_queue().steps.clear();
}

}  // namespace internal
}  // namespace macos
