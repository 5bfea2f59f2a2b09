#include "platform/macos/core_graphics/event_tap.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/macos/application_services/accessibility.h"
#include "platform/macos/desktop/desktop_internal.h"

namespace macos {

class CFMachPort final : public CFObject {
public:
    CGEventTapLocation location = kCGSessionEventTap;
    std::int32_t pid = 0;  // 0: every process
    CGEventMask mask = 0;
    CGEventTapCallBack callback = nullptr;
    void* user_info = nullptr;

    std::mutex mutex;  // guards the fields below
    bool valid = true;
    bool enabled = true;
    std::deque<std::pair<CGEventType, CGEventRef>> queue;  // each event retained
    CFRunLoopSourceRef source = nullptr;                   // not retained: the source holds the port
    std::vector<CFRunLoopRef> loops;                       // the loops the source was added to
    std::vector<bool> enable_calls;

    ~CFMachPort() override;
};

namespace {

std::atomic<bool> g_refuse_creation{false};

// Every port that can still receive events, in creation order.
struct Ports {
    std::mutex mutex;
    std::vector<CFMachPortRef> live;
};

Ports& ports() {
    static auto* p = new Ports;
    return *p;
}

void forget(CFMachPortRef port) {
    std::lock_guard lock(ports().mutex);
    auto& live = ports().live;
    live.erase(std::remove(live.begin(), live.end(), port), live.end());
}

CFMachPortRef make_tap(CGEventTapLocation location, std::int32_t pid, CGEventMask mask, CGEventTapCallBack callback,
                       void* user_info) {
    if (!callback || g_refuse_creation.load() || !internal::accessibility_trusted()) return nullptr;
    auto* port = new CFMachPort;
    port->location = location;
    port->pid = pid;
    port->mask = mask;
    port->callback = callback;
    port->user_info = user_info;
    std::lock_guard lock(ports().mutex);
    ports().live.push_back(port);
    return port;
}

// Queues one item in the port and has its run loop perform the source. Caller holds port->mutex.
void enqueue_locked(CFMachPortRef port, CGEventType type, CGEventRef event, std::vector<CFRunLoopRef>& wake) {
    CFRetain(static_cast<CFTypeRef>(event));
    port->queue.emplace_back(type, event);
    if (port->source) CFRunLoopSourceSignal(port->source);
    wake.insert(wake.end(), port->loops.begin(), port->loops.end());
}

// Run loops live for the whole process, so they can be woken after the locks are gone.
void wake_all(const std::vector<CFRunLoopRef>& loops) {
    for (auto* rl : loops) CFRunLoopWakeUp(rl);
}

// The source's perform, on the thread of the loop that holds it: the callback once per item
// queued when the pass began, in order.
void perform(void* info) {
    auto* port = static_cast<CFMachPortRef>(info);
    size_t budget;
    {
        std::lock_guard lock(port->mutex);
        budget = port->queue.size();
    }
    for (; budget > 0; --budget) {
        std::pair<CGEventType, CGEventRef> item;
        {
            std::lock_guard lock(port->mutex);
            if (!port->valid || port->queue.empty()) return;
            item = port->queue.front();
            port->queue.pop_front();
        }
        port->callback(nullptr, item.first, item.second, port->user_info);
        CFRelease(static_cast<CFTypeRef>(item.second));
    }
}

const void* retain_port(const void* info) {
    CFRetain(static_cast<CFTypeRef>(static_cast<const CFMachPort*>(info)));
    return info;
}

void release_port(const void* info) {
    auto* port = const_cast<CFMachPortRef>(static_cast<const CFMachPort*>(info));
    {
        std::lock_guard lock(port->mutex);
        port->source = nullptr;
        port->loops.clear();
    }
    CFRelease(static_cast<CFTypeRef>(port));
}

void schedule(void* info, CFRunLoopRef rl, CFRunLoopMode) {
    auto* port = static_cast<CFMachPortRef>(info);
    bool pending;
    {
        std::lock_guard lock(port->mutex);
        port->loops.push_back(rl);
        pending = !port->queue.empty();
        if (pending && port->source) CFRunLoopSourceSignal(port->source);
    }
    if (pending) CFRunLoopWakeUp(rl);
}

void cancel(void* info, CFRunLoopRef rl, CFRunLoopMode) {
    auto* port = static_cast<CFMachPortRef>(info);
    std::lock_guard lock(port->mutex);
    auto it = std::find(port->loops.begin(), port->loops.end(), rl);
    if (it != port->loops.end()) port->loops.erase(it);
}

int disable_taps(CGEventType notice) {
    std::vector<CFRunLoopRef> wake;
    int told = 0;
    {
        std::lock_guard lock(ports().mutex);
        for (auto* port : ports().live) {
            std::lock_guard port_lock(port->mutex);
            if (!port->valid || !port->enabled) continue;
            port->enabled = false;
            CGEventRef event = new CGEvent;
            event->type = notice;
            enqueue_locked(port, notice, event, wake);
            CFRelease(static_cast<CFTypeRef>(event));
            ++told;
        }
    }
    wake_all(wake);
    return told;
}

}  // namespace

// The desktop's list holds no reference, so the last release takes the port out of it.
CFMachPort::~CFMachPort() {
    forget(this);
    for (auto& item : queue) CFRelease(static_cast<CFTypeRef>(item.second));
}

void CFRetain(CFMachPortRef port) { CFRetain(static_cast<CFTypeRef>(port)); }

void CFRelease(CFMachPortRef port) { CFRelease(static_cast<CFTypeRef>(port)); }

CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement, CGEventTapOptions, CGEventMask events,
                               CGEventTapCallBack callback, void* userInfo) {
    return make_tap(tap, 0, events, callback, userInfo);
}

CFMachPortRef CGEventTapCreateForPid(std::int32_t pid, CGEventTapPlacement, CGEventTapOptions, CGEventMask events,
                                     CGEventTapCallBack callback, void* userInfo) {
    return make_tap(kCGSessionEventTap, pid, events, callback, userInfo);
}

void CGEventTapEnable(CFMachPortRef tap, bool enable) {
    if (!tap) return;
    std::lock_guard lock(tap->mutex);
    tap->enable_calls.push_back(enable);
    if (tap->valid) tap->enabled = enable;
}

bool CGEventTapIsEnabled(CFMachPortRef tap) {
    if (!tap) return false;
    std::lock_guard lock(tap->mutex);
    return tap->valid && tap->enabled;
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator, CFMachPortRef port, CFIndex order) {
    if (!port) return nullptr;
    CFRunLoopSourceContext context;
    context.info = port;
    context.retain = &retain_port;
    context.release = &release_port;
    context.schedule = &schedule;
    context.cancel = &cancel;
    context.perform = &perform;
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(allocator, order, &context);
    std::lock_guard lock(port->mutex);
    port->source = source;
    return source;
}

void CFMachPortInvalidate(CFMachPortRef port) {
    if (!port) return;
    forget(port);
    std::deque<std::pair<CGEventType, CGEventRef>> dropped;
    {
        std::lock_guard lock(port->mutex);
        port->valid = false;
        port->enabled = false;
        dropped.swap(port->queue);
    }
    for (auto& item : dropped) CFRelease(static_cast<CFTypeRef>(item.second));
}

bool CFMachPortIsValid(CFMachPortRef port) {
    if (!port) return false;
    std::lock_guard lock(port->mutex);
    return port->valid;
}

int CGEventPost(CGEventTapLocation location, CGEventRef event) {
    if (!event) return 0;
    const CGEventType type = event->type;
    const CGEventMask bit = type < 64 ? CGEventMask{1} << type : 0;
    std::vector<CFRunLoopRef> wake;
    int taken = 0;
    {
        std::lock_guard lock(ports().mutex);
        for (auto* port : ports().live) {
            if (port->location < location || port->pid != 0) continue;
            std::lock_guard port_lock(port->mutex);
            if (!port->valid || !port->enabled || (port->mask & bit) == 0) continue;
            enqueue_locked(port, type, event, wake);
            ++taken;
        }
    }
    wake_all(wake);
    return taken;
}

namespace desktop {

int disable_taps_by_timeout() { return disable_taps(kCGEventTapDisabledByTimeout); }
int disable_taps_by_user_input() { return disable_taps(kCGEventTapDisabledByUserInput); }

}  // namespace desktop

namespace internal {

void set_tap_creation_refused(bool refused) { g_refuse_creation.store(refused); }

std::vector<bool> tap_enable_calls(CFMachPortRef tap) {
    std::lock_guard lock(tap->mutex);
    return tap->enable_calls;
}

int live_tap_count() {
    std::lock_guard lock(ports().mutex);
    return static_cast<int>(ports().live.size());
}

}  // namespace internal
}  // namespace macos
