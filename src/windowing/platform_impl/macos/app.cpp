#include "windowing/platform_impl/macos/app.h"

#include <cstdint>
#include <deque>

#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/app_state.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr const char* kTarget = "kesh::platform_impl::platform::app";

event::InternalEvent device(event::DeviceEventKind kind) {
    return event::InternalEvent(event::DeviceEvent{event::DeviceId{}, std::move(kind)});
}

// The device events that one NSEvent gives, in order.
std::deque<EventWrapper> device_events_for(const macos::NSEvent& e) {
    using namespace event::device_event;
    std::deque<EventWrapper> events;
    switch (e.type) {
        case macos::NSEventTypeMouseMoved:
        case macos::NSEventTypeLeftMouseDragged:
        case macos::NSEventTypeRightMouseDragged:
        case macos::NSEventTypeOtherMouseDragged: {
            double dx = e.deltaX, dy = e.deltaY;
            bool x_moved = dx != 0;  // NaN counts as moved
            bool y_moved = dy != 0;
            if (x_moved) events.push_back(StaticEvent{device(Motion{0, dx})});
            if (y_moved) events.push_back(StaticEvent{device(Motion{1, dy})});
            if (x_moved || y_moved) events.push_back(StaticEvent{device(MouseMotion{dx, dy})});
            break;
        }
        case macos::NSEventTypeLeftMouseDown:
        case macos::NSEventTypeRightMouseDown:
        case macos::NSEventTypeOtherMouseDown:
            events.push_back(
                StaticEvent{device(Button{static_cast<uint32_t>(e.buttonNumber), event::ElementState::Pressed})});
            break;
        case macos::NSEventTypeLeftMouseUp:
        case macos::NSEventTypeRightMouseUp:
        case macos::NSEventTypeOtherMouseUp:
            events.push_back(
                StaticEvent{device(Button{static_cast<uint32_t>(e.buttonNumber), event::ElementState::Released})});
            break;
        default:
            break;
    }
    return events;
}

objc::Class* kesh_app_class() {
    static objc::Class* cls = [] {
        objc::Class* c = objc::objc_allocateClassPair(macos::NSApplication::class_object(), "KeshApp");
        if (!c) support::fatal("the class name KeshApp is already taken");
        objc::objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

}  // namespace

KeshApp::KeshApp() : NSApplication(kesh_app_class()) {}

void KeshApp::sendEvent(const macos::NSEvent& event) {
    if (event.type == macos::NSEventTypeKeyUp && (event.modifierFlags & macos::NSEventModifierFlagCommand) != 0) {
        if (auto* key_window = keyWindow()) {
            key_window->sendEvent(event);
        } else {
            support::log::debug(kTarget, "skip sending CMD keyEvent - app has no keyWindow");
        }
        return;
    }
    auto events = device_events_for(event);
    if (!events.empty()) AppState::queue_events(std::move(events));
    NSApplication::sendEvent(event);
}

macos::NSApplication* KeshApp::sharedApplication() {
    return macos::NSApplication::sharedApplication([] { return std::make_unique<KeshApp>(); });
}

}  // namespace kesh::platform_impl::platform
