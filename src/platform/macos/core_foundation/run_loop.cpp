#include "platform/macos/core_foundation/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/macos/core_foundation/internal.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"

namespace macos {

const CFRunLoopMode kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";
const CFRunLoopMode kCFRunLoopCommonModes = "kCFRunLoopCommonModes";

class CFRunLoopObserver final : public CFObject {
public:
    CFOptionFlags activities = 0;
    bool repeats = true;
    CFIndex order = 0;
    CFRunLoopObserverCallBack callout = nullptr;
    void* info = nullptr;
    void (*release_info)(const void* info) = nullptr;
    std::atomic<bool> valid{true};

    ~CFRunLoopObserver() override {
        if (release_info) release_info(info);
    }
};

class CFRunLoopSource final : public CFObject {
public:
    CFIndex order = 0;
    CFRunLoopSourceContext context;
    std::atomic<bool> signalled{false};
    std::atomic<bool> valid{true};
    ~CFRunLoopSource() override {
        if (context.release) context.release(context.info);
    }
};

class CFRunLoopTimer final : public CFObject {
public:
    std::atomic<double> fire_date{0};
    CFTimeInterval interval = 0;
    CFIndex order = 0;
    CFRunLoopTimerCallBack callout = nullptr;
    void* info = nullptr;
    std::atomic<bool> valid{true};
    std::atomic<CFRunLoop*> loop{nullptr};
    ~CFRunLoopTimer() override = default;
};

class CFRunLoop final : public CFObject {
public:
    explicit CFRunLoop(bool main) : is_main(main) {}

    const bool is_main;
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    bool stop_requested = false;
    std::vector<CFRunLoopObserverRef> observers;  // each retained
    std::vector<CFRunLoopSourceRef> sources;
    std::vector<CFRunLoopTimerRef> timers;
    std::deque<std::function<void()>> blocks;  // CFRunLoopPerformBlock, in order

    // Wakes a waiting run of the loop so that it looks at its timers again.
    void poke() {
        std::lock_guard lock(mutex);
        cv.notify_all();
    }
};

namespace {

// A fire date this far ahead (or a run's timeout this long) means "never".
constexpr double kNever = 1e8;

struct Registry {
    std::mutex mutex;
    std::vector<CFRunLoopRef> loops;  // every loop ever made, never freed
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

CFRunLoopRef make_loop(bool main) {
    auto* loop = new CFRunLoop(main);
    std::lock_guard lock(registry().mutex);
    registry().loops.push_back(loop);
    return loop;
}

CFRunLoopRef main_loop() {
    static CFRunLoopRef loop = make_loop(true);
    return loop;
}

thread_local CFRunLoopRef t_current = nullptr;

template <class T>
std::vector<T*> snapshot(CFRunLoopRef rl, std::vector<T*>& list) {
    std::lock_guard lock(rl->mutex);
    std::vector<T*> copy = list;
    for (auto* o : copy) o->retain();
    return copy;
}

template <class T>
void release_all(std::vector<T*>& list) {
    for (auto* o : list) o->release();
    list.clear();
}

void notify(CFRunLoopRef rl, CFRunLoopActivity activity) {
    auto observers = snapshot(rl, rl->observers);
    std::stable_sort(observers.begin(), observers.end(), [](auto* a, auto* b) { return a->order < b->order; });
    for (auto* o : observers) {
        if (!o->valid.load() || (o->activities & activity) == 0) continue;
        if (!o->repeats) o->valid.store(false);
        o->callout(o, activity, o->info);
    }
    release_all(observers);
}

bool do_sources(CFRunLoopRef rl) {
    auto sources = snapshot(rl, rl->sources);
    std::stable_sort(sources.begin(), sources.end(), [](auto* a, auto* b) { return a->order < b->order; });
    bool handled = false;
    for (auto* s : sources) {
        if (!s->valid.load() || !s->signalled.exchange(false)) continue;
        handled = true;
        if (s->context.perform) s->context.perform(s->context.info);
    }
    release_all(sources);
    return handled;
}

// Runs the blocks scheduled before the call, in order; true if any ran.
bool do_blocks(CFRunLoopRef rl) {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(rl->mutex);
        batch.swap(rl->blocks);
    }
    for (auto& block : batch) block();
    return !batch.empty();
}

void do_timers(CFRunLoopRef rl) {
    auto timers = snapshot(rl, rl->timers);
    std::stable_sort(timers.begin(), timers.end(), [](auto* a, auto* b) {
        double fa = a->fire_date.load(), fb = b->fire_date.load();
        return fa != fb ? fa < fb : a->order < b->order;
    });
    CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    for (auto* t : timers) {
        double fire = t->fire_date.load();
        if (!t->valid.load() || fire > now) continue;
        if (t->interval > 0) {
            double next = fire + t->interval;
            if (!(next > now)) next = now + t->interval;
            // A fire date set by the callout wins over the computed one.
            t->fire_date.compare_exchange_strong(fire, next);
        } else {
            t->valid.store(false);
        }
        if (t->callout) t->callout(t, t->info);
    }
    release_all(timers);
}

bool has_due_or_ready(CFRunLoopRef rl, CFAbsoluteTime now, double* next_fire) {
    double next = std::numeric_limits<double>::infinity();
    for (auto* t : rl->timers) {
        if (!t->valid.load()) continue;
        next = std::min(next, t->fire_date.load());
    }
    *next_fire = next;
    return next <= now;
}

// The wait between BeforeWaiting and AfterWaiting. Ends on a wake-up, a due timer, main-queue
// work, a stop request or the run's deadline.
void wait(CFRunLoopRef rl, CFAbsoluteTime run_deadline) {
    bool scripted = rl->is_main && internal::test_mode();
    if (scripted) internal::run_next_wait_step();

    std::unique_lock lock(rl->mutex);
    for (;;) {
        if (rl->woken || rl->stop_requested || !rl->blocks.empty()) break;
        if (rl->is_main && internal::main_queue_has_work()) break;
        CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
        double next_fire;
        if (has_due_or_ready(rl, now, &next_fire)) break;
        double deadline = std::min(next_fire, run_deadline);
        if (deadline <= now) break;
        bool never = deadline - now > kNever;
        if (internal::test_mode()) {
            if (!never && rl->is_main) {
                // Virtual time: nothing else can happen before the deadline, so jump to it.
                internal::advance_virtual_clock_to(deadline);
                break;
            }
            if (!rl->is_main) {
                rl->cv.wait(lock);
                continue;
            }
            // Only another thread can end this wait now.
            if (!rl->cv.wait_for(lock, std::chrono::seconds(10), [&] { return rl->woken || rl->stop_requested; })) {
                lock.unlock();
                support::fatal("test run loop: the main run loop waits with nothing to wake it");
            }
            break;
        }
        if (never) {
            rl->cv.wait_for(lock, std::chrono::hours(1));
        } else {
            rl->cv.wait_for(lock, std::chrono::duration<double>(deadline - now));
        }
    }
    rl->woken = false;
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef object) {
    if (object) object->retain();
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object) object->release();
}

void CFRetain(CFRunLoopObserverRef o) { CFRetain(static_cast<CFTypeRef>(o)); }
void CFRetain(CFRunLoopSourceRef o) { CFRetain(static_cast<CFTypeRef>(o)); }
void CFRetain(CFRunLoopTimerRef o) { CFRetain(static_cast<CFTypeRef>(o)); }
void CFRelease(CFRunLoopObserverRef o) { CFRelease(static_cast<CFTypeRef>(o)); }
void CFRelease(CFRunLoopSourceRef o) { CFRelease(static_cast<CFTypeRef>(o)); }
void CFRelease(CFRunLoopTimerRef o) { CFRelease(static_cast<CFTypeRef>(o)); }

CFRunLoopRef CFRunLoopGetMain() { return main_loop(); }

CFRunLoopRef CFRunLoopGetCurrent() {
    if (pthread_main_np()) return main_loop();
    if (!t_current) t_current = make_loop(false);
    return t_current;
}

CFRunLoopObserverRef CFRunLoopObserverCreate(CFAllocatorRef, CFOptionFlags activities, Boolean repeats, CFIndex order,
                                             CFRunLoopObserverCallBack callout, CFRunLoopObserverContext* context) {
    auto* o = new CFRunLoopObserver;
    o->activities = activities;
    o->repeats = repeats;
    o->order = order;
    o->callout = callout;
    if (context) {
        o->info = context->retain ? const_cast<void*>(context->retain(context->info)) : context->info;
        o->release_info = context->release;
    }
    return o;
}

void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode) {
    std::lock_guard lock(rl->mutex);
    if (std::find(rl->observers.begin(), rl->observers.end(), observer) != rl->observers.end()) return;
    observer->retain();
    rl->observers.push_back(observer);
}

void CFRunLoopRemoveObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode) {
    std::lock_guard lock(rl->mutex);
    auto it = std::find(rl->observers.begin(), rl->observers.end(), observer);
    if (it == rl->observers.end()) return;
    rl->observers.erase(it);
    observer->release();
}

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context) {
    auto* s = new CFRunLoopSource;
    s->order = order;
    if (context) {
        s->context = *context;
        if (context->retain) s->context.info = const_cast<void*>(context->retain(context->info));
    }
    return s;
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    {
        std::lock_guard lock(rl->mutex);
        if (std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end()) return;
        source->retain();
        rl->sources.push_back(source);
    }
    if (source->context.schedule) source->context.schedule(source->context.info, rl, mode);
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    {
        std::lock_guard lock(rl->mutex);
        auto it = std::find(rl->sources.begin(), rl->sources.end(), source);
        if (it == rl->sources.end()) return;
        rl->sources.erase(it);
    }
    if (source->context.cancel) source->context.cancel(source->context.info, rl, mode);
    source->release();
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
    if (source) source->signalled.store(true);
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
    if (source) source->valid.store(false);
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex order, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context) {
    auto* t = new CFRunLoopTimer;
    t->fire_date.store(fireDate);
    t->interval = interval > 0 ? interval : 0;
    t->order = order;
    t->callout = callout;
    if (context) t->info = context->info;
    return t;
}

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode) {
    {
        std::lock_guard lock(rl->mutex);
        if (std::find(rl->timers.begin(), rl->timers.end(), timer) != rl->timers.end()) return;
        timer->retain();
        rl->timers.push_back(timer);
        timer->loop.store(rl);
    }
    rl->poke();
}

void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode) {
    {
        std::lock_guard lock(rl->mutex);
        auto it = std::find(rl->timers.begin(), rl->timers.end(), timer);
        if (it == rl->timers.end()) return;
        rl->timers.erase(it);
        timer->loop.store(nullptr);
    }
    timer->release();
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
    timer->fire_date.store(fireDate);
    if (auto* rl = timer->loop.load()) rl->poke();
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) { return timer->fire_date.load(); }

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer->interval; }

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) { timer->valid.store(false); }

void CFRunLoopPerformBlock(CFRunLoopRef rl, CFRunLoopMode, std::function<void()> block) {
    std::lock_guard lock(rl->mutex);
    rl->blocks.push_back(std::move(block));
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
    std::lock_guard lock(rl->mutex);
    rl->woken = true;
    rl->cv.notify_all();
}

void CFRunLoopStop(CFRunLoopRef rl) {
    std::lock_guard lock(rl->mutex);
    rl->stop_requested = true;
    rl->cv.notify_all();
}

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    const bool poll_once = seconds <= 0;
    const CFAbsoluteTime deadline = poll_once ? 0 : CFAbsoluteTimeGetCurrent() + seconds;

    auto take_stop = [&] {
        std::lock_guard lock(rl->mutex);
        return std::exchange(rl->stop_requested, false);
    };

    notify(rl, kCFRunLoopEntry);
    CFRunLoopRunResult result;
    for (;;) {
        notify(rl, kCFRunLoopBeforeTimers);
        notify(rl, kCFRunLoopBeforeSources);
        bool handled = do_sources(rl);
        bool ran_blocks = do_blocks(rl);
        if (handled && returnAfterSourceHandled) {
            result = kCFRunLoopRunHandledSource;
            break;
        }
        if (take_stop()) {
            result = kCFRunLoopRunStopped;
            break;
        }
        if (!poll_once && !handled && !ran_blocks) {
            notify(rl, kCFRunLoopBeforeWaiting);
            wait(rl, deadline);
            notify(rl, kCFRunLoopAfterWaiting);
        }
        do_timers(rl);
        if (rl->is_main) internal::drain_main_queue_once();
        if (take_stop()) {
            result = kCFRunLoopRunStopped;
            break;
        }
        if (poll_once || CFAbsoluteTimeGetCurrent() >= deadline) {
            // A source signalled during this pass is still performed before a poll returns.
            if (poll_once && do_sources(rl) && returnAfterSourceHandled) {
                result = kCFRunLoopRunHandledSource;
                break;
            }
            result = kCFRunLoopRunTimedOut;
            break;
        }
    }
    notify(rl, kCFRunLoopExit);
    return result;
}

void CFRunLoopRun() {
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false) != kCFRunLoopRunStopped) {}
}

namespace internal {

void poke_all_run_loops() {
    std::vector<CFRunLoopRef> loops;
    {
        std::lock_guard lock(registry().mutex);
        loops = registry().loops;
    }
    for (auto* rl : loops) rl->poke();
}

void reset_main_run_loop() {
    CFRunLoopRef rl = main_loop();
    std::vector<CFRunLoopObserverRef> observers;
    std::vector<CFRunLoopSourceRef> sources;
    std::vector<CFRunLoopTimerRef> timers;
    {
        std::lock_guard lock(rl->mutex);
        observers.swap(rl->observers);
        sources.swap(rl->sources);
        timers.swap(rl->timers);
        rl->blocks.clear();
        rl->woken = false;
        rl->stop_requested = false;
    }
    for (auto* t : timers) t->loop.store(nullptr);
    release_all(observers);
    release_all(sources);
    release_all(timers);
}

}  // namespace internal
}  // namespace macos
