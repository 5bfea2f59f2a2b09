#include "native/event_tap_observer.h"

#include "platform/macos/appkit/application.h"

namespace native {

using macos::CGEventType;

constexpr EventTapObserver::Mask EventTapObserver::Mask::null{macos::kCGEventNull};
constexpr EventTapObserver::Mask EventTapObserver::Mask::leftMouseDown{macos::kCGEventLeftMouseDown};
constexpr EventTapObserver::Mask EventTapObserver::Mask::leftMouseUp{macos::kCGEventLeftMouseUp};
constexpr EventTapObserver::Mask EventTapObserver::Mask::rightMouseDown{macos::kCGEventRightMouseDown};
constexpr EventTapObserver::Mask EventTapObserver::Mask::rightMouseUp{macos::kCGEventRightMouseUp};
constexpr EventTapObserver::Mask EventTapObserver::Mask::mouseMoved{macos::kCGEventMouseMoved};
constexpr EventTapObserver::Mask EventTapObserver::Mask::leftMouseDragged{macos::kCGEventLeftMouseDragged};
constexpr EventTapObserver::Mask EventTapObserver::Mask::rightMouseDragged{macos::kCGEventRightMouseDragged};
constexpr EventTapObserver::Mask EventTapObserver::Mask::keyDown{macos::kCGEventKeyDown};
constexpr EventTapObserver::Mask EventTapObserver::Mask::keyUp{macos::kCGEventKeyUp};
constexpr EventTapObserver::Mask EventTapObserver::Mask::flagsChanged{macos::kCGEventFlagsChanged};
constexpr EventTapObserver::Mask EventTapObserver::Mask::scrollWheel{macos::kCGEventScrollWheel};
constexpr EventTapObserver::Mask EventTapObserver::Mask::tabletPointer{macos::kCGEventTabletPointer};
constexpr EventTapObserver::Mask EventTapObserver::Mask::tabletProximity{macos::kCGEventTabletProximity};
constexpr EventTapObserver::Mask EventTapObserver::Mask::otherMouseDown{macos::kCGEventOtherMouseDown};
constexpr EventTapObserver::Mask EventTapObserver::Mask::otherMouseUp{macos::kCGEventOtherMouseUp};
constexpr EventTapObserver::Mask EventTapObserver::Mask::otherMouseDragged{macos::kCGEventOtherMouseDragged};

template <class MakeTap>
support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> EventTapObserver::build(
    MakeTap makeTap, macos::CFRunLoopRef runLoop, const std::shared_ptr<EventTapObserverDelegate>& delegate) {
    auto refCon = RefConMap::shared().makeRefCon();
    if (!refCon) return support::unexpected(EventTapError(std::move(refCon).error()));
    macos::CFMachPortRef tap = makeTap(*refCon);
    if (!tap) {
        RefConMap::shared().invalidateRefCon(*refCon);
        return support::unexpected(EventTapError(AccessibilityError{}));
    }
    auto observer = std::make_shared<EventTapObserver>(Token(), *refCon);
    observer->delegate_ = delegate;
    observer->eventTap_ = tap;
    observer->runLoop_ = runLoop;
    observer->runLoopSource_ = macos::CFMachPortCreateRunLoopSource(macos::kCFAllocatorDefault, tap, 0);
    RefConMap::shared().setObject(observer, *refCon);
    macos::CFRunLoopAddSource(runLoop, observer->runLoopSource_, macos::kCFRunLoopCommonModes);
    return observer;
}

support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> EventTapObserver::create(
    Mask events, macos::CFRunLoopRef runLoop, const std::shared_ptr<EventTapObserverDelegate>& delegate) {
    return build(
        [&](RefCon refCon) {
            return macos::CGEventTapCreate(macos::kCGSessionEventTap, macos::kCGTailAppendEventTap,
                                           macos::kCGEventTapOptionListenOnly, events.rawValue, &globalTapCallback,
                                           refCon);
        },
        runLoop, delegate);
}

support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> EventTapObserver::create(
    Mask events, std::int32_t pid, macos::CFRunLoopRef runLoop,
    const std::shared_ptr<EventTapObserverDelegate>& delegate) {
    return build(
        [&](RefCon refCon) {
            return macos::CGEventTapCreateForPid(pid, macos::kCGTailAppendEventTap, macos::kCGEventTapOptionListenOnly,
                                                 events.rawValue, &globalTapCallback, refCon);
        },
        runLoop, delegate);
}

EventTapObserver::~EventTapObserver() {
    RefConMap::shared().invalidateRefCon(refCon_);
    if (runLoopSource_) {
        macos::CFRunLoopSourceInvalidate(runLoopSource_);
        // The loop's own reference goes with the source's removal.
        if (runLoop_) macos::CFRunLoopRemoveSource(runLoop_, runLoopSource_, macos::kCFRunLoopCommonModes);
    }
    if (eventTap_) macos::CFMachPortInvalidate(eventTap_);
    if (runLoopSource_) macos::CFRelease(runLoopSource_);
    if (eventTap_) macos::CFRelease(eventTap_);
}

void EventTapObserver::setIsEnabled(bool enabled) {
    if (enabled == isEnabled_) return;
    isEnabled_ = enabled;
    macos::CGEventTapEnable(eventTap_, enabled);
}

void EventTapObserver::eventTapObserver(macos::CGEventRef event, CGEventType type) {
    if (auto d = delegate_.lock()) d->eventTapObserver(*this, event, type);
}

macos::CGEventRef globalTapCallback(macos::CGEventTapProxy, CGEventType type, macos::CGEventRef event, void* userInfo) {
    macos::NSAutoreleasePool pool;
    // The lookup's strong reference keeps the observer alive for this call even if its owner
    // lets go of it meanwhile.
    auto observer = std::dynamic_pointer_cast<EventTapObserver>(RefConMap::shared().getObject(userInfo));
    if (!observer) return event;
    switch (type) {
        case macos::kCGEventTapDisabledByTimeout:
            macos::CGEventTapEnable(observer->eventTap(), true);
            break;
        case macos::kCGEventTapDisabledByUserInput:
            break;
        default:
            observer->eventTapObserver(event, type);
            break;
    }
    return event;
}

}  // namespace native
