#pragma once
// The global pointer observer: every left-button press, release and drag and every pointer move
// on the whole desktop, seen by one listen-only event tap on a dedicated high-priority run-loop
// thread, without the events that the product's own components synthesized, delivered as
// NSEvents to listeners on the main thread in the order the tap saw them.

#include <cstdint>
#include <functional>
#include <memory>

#include "native/event_tap_observer.h"
#include "native/multicast_delegate.h"
#include "native/thread_with_run_loop.h"
#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/core_graphics/cg_event.h"
#include "platform/macos/foundation/ns_run_loop.h"

namespace native {

// What the product's components store in an event's source user-data field to mark the events
// they synthesize; shared with those components.
inline constexpr std::int64_t vlEventMagicNumber = 0x766C53796E746831;  // "vlSynth1"

// True exactly when the event's source user-data field holds vlEventMagicNumber.
bool isVelloraneSynthesizedEvent(macos::CGEventRef event);
// Stores vlEventMagicNumber for true, 0 for false.
void setIsVelloraneSynthesizedEvent(macos::CGEventRef event, bool synthesized);

class MouseEventsObserver;

// Each operation does nothing unless a listener overrides it.
class MouseEventsObserverListener {
public:
    virtual ~MouseEventsObserverListener() = default;
    virtual void mouseEvent_leftMouseDown(MouseEventsObserver& observer, const macos::NSEvent& event) {}
    virtual void mouseEvent_leftMouseUp(MouseEventsObserver& observer, const macos::NSEvent& event) {}
    virtual void mouseEvent_leftMouseDragged(MouseEventsObserver& observer, const macos::NSEvent& event) {}
    virtual void mouseEvent_mouseMoved(MouseEventsObserver& observer, const macos::NSEvent& event) {}
};

// Calls one block with the event for all four operations (the block tells them apart by the
// event's type).
class BlockBasedMouseEventsObserverListener final : public MouseEventsObserverListener {
public:
    using Block = std::function<void(const macos::NSEvent& event)>;

    // The listener keeps its own copy of the block; null for an empty block.
    static std::shared_ptr<BlockBasedMouseEventsObserverListener> initWithBlock(Block block);

    void mouseEvent_leftMouseDown(MouseEventsObserver&, const macos::NSEvent& event) override { callback(event); }
    void mouseEvent_leftMouseUp(MouseEventsObserver&, const macos::NSEvent& event) override { callback(event); }
    void mouseEvent_leftMouseDragged(MouseEventsObserver&, const macos::NSEvent& event) override { callback(event); }
    void mouseEvent_mouseMoved(MouseEventsObserver&, const macos::NSEvent& event) override { callback(event); }

    explicit BlockBasedMouseEventsObserverListener(Block block) : callback(std::move(block)) {}

private:
    const Block callback;
};

class MouseEventsObserver final : public EventTapObserverDelegate,
                                  public std::enable_shared_from_this<MouseEventsObserver> {
public:
    using Listener = MouseEventsObserverListener;

    // Never null, also when the tap could not be made (then nothing is ever delivered). The
    // first call starts the notification thread and waits until it runs. Main thread.
    static std::shared_ptr<MouseEventsObserver> init();

    // Adds the listener (held weakly) and switches the tap on. Main thread.
    void addListener(const std::shared_ptr<Listener>& listener);
    // Removes the listener; switches the tap off when none is left. Main thread.
    void removeListener(const std::shared_ptr<Listener>& listener);

    // The tap's delegate operation, on the notification thread.
    void eventTapObserver(EventTapObserver& observer, macos::CGEventRef event, macos::CGEventType type) override;

    MouseEventsObserver() = default;

private:
    friend struct MouseEventsObserverTesting;

    static ThreadWithRunLoop& notificationThread();

    macos::NSRunLoop* runLoop = nullptr;
    std::shared_ptr<EventTapObserver> observer;
    std::shared_ptr<MulticastDelegate<Listener>> listeners;
};

}  // namespace native
