#pragma once
// Test hooks of the native library. Tests only: production code never includes this header.

#include <cstdint>
#include <memory>

#include "native/lock.h"
#include "native/ref_con_map.h"

namespace native {

// Reaches the form of the system's lock that a `Lock` chose.
struct LockTesting {
    static LockProtocol& form(Lock& lock) { return *lock._lock; }
};

// Reaches a ref-con map's private state; a test makes its own map so the shared one is untouched.
struct RefConMapTesting {
    static std::unique_ptr<RefConMap> make() { return std::unique_ptr<RefConMap>(new RefConMap); }
    static std::uint64_t next_index(RefConMap& map) { return map.nextIndex; }
    static void set_next_index(RefConMap& map, std::uint64_t value) { map.nextIndex = value; }
    static std::size_t entries(RefConMap& map) {
        return sync(map.lock, [&] { return map.objectMap.size(); });
    }
};

}  // namespace native

#include "native/mouse_events_observer.h"

namespace native {

// Reaches a mouse-events observer's tap and its process-wide notification thread.
struct MouseEventsObserverTesting {
    static const std::shared_ptr<EventTapObserver>& tap(MouseEventsObserver& o) { return o.observer; }
    static macos::NSRunLoop* runLoop(MouseEventsObserver& o) { return o.runLoop; }
    static MulticastDelegate<MouseEventsObserverListener>& listeners(MouseEventsObserver& o) { return *o.listeners; }
    static ThreadWithRunLoop& notificationThread() { return MouseEventsObserver::notificationThread(); }
};

}  // namespace native
