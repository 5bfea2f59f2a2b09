#include "native/mouse_events_observer.h"

#include <cassert>

#include "platform/macos/dispatch/dispatch.h"

namespace native {

using macos::CGEventType;

bool isVelloraneSynthesizedEvent(macos::CGEventRef event) {
    return macos::CGEventGetIntegerValueField(event, macos::kCGEventSourceUserData) == vlEventMagicNumber;
}

void setIsVelloraneSynthesizedEvent(macos::CGEventRef event, bool synthesized) {
    macos::CGEventSetIntegerValueField(event, macos::kCGEventSourceUserData, synthesized ? vlEventMagicNumber : 0);
}

std::shared_ptr<BlockBasedMouseEventsObserverListener> BlockBasedMouseEventsObserverListener::initWithBlock(
    Block block) {
    if (!block) return nullptr;
    return std::make_shared<BlockBasedMouseEventsObserverListener>(std::move(block));
}

ThreadWithRunLoop& MouseEventsObserver::notificationThread() {
    static auto* thread = new ThreadWithRunLoop("com.vellorane.MouseEventsObserver.NotificationThread", 1.0,
                                                macos::NSQualityOfServiceUserInteractive);
    return *thread;
}

std::shared_ptr<MouseEventsObserver> MouseEventsObserver::init() {
    auto self = std::make_shared<MouseEventsObserver>();
    self->listeners = std::make_shared<MulticastDelegate<Listener>>();
    self->runLoop = notificationThread().runLoop();
    const EventTapObserver::Mask mask{EventTapObserver::Mask::leftMouseDown, EventTapObserver::Mask::leftMouseUp,
                                      EventTapObserver::Mask::leftMouseDragged, EventTapObserver::Mask::mouseMoved};
    // A tap that cannot be made leaves the observer without one; nothing is reported or retried.
    auto tap = EventTapObserver::create(mask, self->runLoop->getCFRunLoop(), self);
    if (tap) self->observer = std::move(*tap);
    return self;
}

void MouseEventsObserver::addListener(const std::shared_ptr<Listener>& listener) {
    listeners->add(listener);
    runLoop->performBlock([t = observer] {
        if (t) t->setIsEnabled(true);
    });
}

void MouseEventsObserver::removeListener(const std::shared_ptr<Listener>& listener) {
    listeners->remove(listener);
    if (!listeners->isEmpty()) return;
    runLoop->performBlock([t = observer] {
        if (t) t->setIsEnabled(false);
    });
}

void MouseEventsObserver::eventTapObserver(EventTapObserver& tap, macos::CGEventRef event, CGEventType type) {
    if (isVelloraneSynthesizedEvent(event)) return;
    auto t = std::static_pointer_cast<EventTapObserver>(tap.shared_from_this());
    macos::CFRetain(static_cast<macos::CFTypeRef>(event));
    macos::dispatch_async(macos::dispatch_get_main_queue(), [listeners = listeners, runLoop = runLoop, t, event, type,
                                                             self = shared_from_this()] {
        struct Release {
            macos::CGEventRef event;
            ~Release() { macos::CFRelease(static_cast<macos::CFTypeRef>(event)); }
        } release{event};
        if (listeners->isEmpty()) {
            runLoop->performBlock([t] { t->setIsEnabled(false); });
            return;
        }
        auto ns = macos::NSEvent::eventWithCGEvent(event);
        if (!ns) return;
        void (Listener::*operation)(MouseEventsObserver&, const macos::NSEvent&) = nullptr;
        switch (type) {
            case macos::kCGEventLeftMouseDown:
                operation = &Listener::mouseEvent_leftMouseDown;
                break;
            case macos::kCGEventLeftMouseUp:
                operation = &Listener::mouseEvent_leftMouseUp;
                break;
            case macos::kCGEventLeftMouseDragged:
                operation = &Listener::mouseEvent_leftMouseDragged;
                break;
            case macos::kCGEventMouseMoved:
                operation = &Listener::mouseEvent_mouseMoved;
                break;
            default:
                assert(false && "the tap's mask admits only the four pointer types");
                return;
        }
        listeners->execute([&](const std::shared_ptr<Listener>& listener) { ((*listener).*operation)(*self, *ns); });
    });
}

}  // namespace native
