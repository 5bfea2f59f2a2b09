#include "windowing/platform_impl/macos/app.h"

#include <cstdint>
#include <deque>
#include <mutex>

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

objc::Class* g_app_class = nullptr;

void send_event(objc::id self, objc::SEL s, const macos::NSEvent* event) {
    if (!event) return;
    auto* app = static_cast<macos::NSApplication*>(self);
    if (event->type == macos::NSEventTypeKeyUp && (event->modifierFlags & macos::NSEventModifierFlagCommand) != 0) {
        if (auto* key_window = app->keyWindow()) {
            key_window->sendEvent(*event);
        } else {
            support::log::debug(kTarget, "skip sending CMD keyEvent - app has no keyWindow");
        }
        return;
    }
    auto events = device_events_for(*event);
    if (!events.empty()) AppState::queue_events(std::move(events));
    objc::send_super<void, const macos::NSEvent*>(self, g_app_class, s, event);
}

void declare_class() {
    objc::Class* cls = objc::objc_allocateClassPair(macos::NSApplication::class_object(), "KeshApp");
    if (!cls) support::fatal("the class name KeshApp is already taken");
    if (!objc::class_addMethod(cls, objc::sel("sendEvent:"), objc::imp(&send_event), "v@:^{NSEvent}"))
        support::fatal("KeshApp: sendEvent: cannot be added");
    objc::objc_registerClassPair(cls);
    g_app_class = cls;
}

}  // namespace

objc::Class* app_class() {
    static std::once_flag once;
    std::call_once(once, declare_class);
    return g_app_class;
}

macos::NSApplication* shared_kesh_application() { return macos::NSApplication::sharedApplication(app_class()); }

}  // namespace kesh::platform_impl::platform
