#include "windowing/platform_impl/macos/view_mouse.h"

#include <cmath>

#include "platform/macos/appkit/ns_event.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/event.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/view_modifiers.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_events.h"
#include "windowing/util/cursor.h"

namespace kesh::platform_impl::platform {
namespace {

using macos::NSEvent;
using objc::id;
using objc::SEL;
namespace we = event::window_event;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::view";

// Writes "Triggered `name`" on entry and "Completed `name`" on return.
struct Traced {
    explicit Traced(std::string_view name) : name_(name) { support::log::trace(kTarget, "Triggered `" + name_ + "`"); }
    ~Traced() { support::log::trace(kTarget, "Completed `" + name_ + "`"); }
    std::string name_;
};

macos::NSView* as_view(id self) { return static_cast<macos::NSView*>(self); }

objc::Strong<macos::NSWindow> window_of(ViewState& state) {
    return objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(state.window.load_retained()));
}

double checked_scale(macos::NSWindow* window) {
    double s = window->backingScaleFactor();
    dpi::check_scale_factor(s);
    return s;
}

// On the view's edges counts as inside; a negative zero does not.
bool within(double v, double extent) { return !std::signbit(v) && v <= extent; }

void mouse_motion(id self, const NSEvent& event) {
    ViewState& state = view_state(self);
    auto window = window_of(state);
    if (!window) return;  // the view outlived its window: nothing to report for
    macos::NSView* view = as_view(self);
    macos::NSPoint p = view->convertPoint(event.locationInWindow, nullptr);
    macos::NSSize f = view->frame().size;
    if (!(within(p.x, f.width) && within(p.y, f.height)) && NSEvent::pressedMouseButtons() == 0) return;
    update_potentially_stale_modifiers(state, event);
    double s = checked_scale(window.get());
    queue_window_event(
        window_id_of(window.get()),
        we::CursorMoved{
            {}, dpi::PixelPosition<double>{p.x * s, (f.height - p.y) * s}, event_mods(event.modifierFlags)});
}

void mouse_click(id self, const NSEvent& event, event::MouseButton button, event::ElementState state) {
    ViewState& view = view_state(self);
    update_potentially_stale_modifiers(view, event);
    auto window = window_of(view);
    if (!window) return;
    queue_window_event(window_id_of(window.get()), we::MouseInput{{}, state, button, event_mods(event.modifierFlags)});
}

template <event::MouseButton::Kind Button, event::ElementState State>
void button_handler(id self, SEL, const NSEvent* event) {
    mouse_motion(self, *event);
    mouse_click(self, *event, event::MouseButton{Button, 0}, State);
}

void mouse_moved(id self, SEL, const NSEvent* event) { mouse_motion(self, *event); }

void crossing(id self, bool entered) {
    auto window = window_of(view_state(self));
    if (!window) return;
    if (entered)
        queue_window_event(window_id_of(window.get()), we::CursorEntered{});
    else
        queue_window_event(window_id_of(window.get()), we::CursorLeft{});
}

void mouse_entered(id self, SEL, const NSEvent*) {
    Traced t("mouseEntered");
    crossing(self, true);
}

void mouse_exited(id self, SEL, const NSEvent*) {
    Traced t("mouseExited");
    crossing(self, false);
}

event::TouchPhase phase_of(macos::NSEventPhase phase) {
    switch (phase) {
        case macos::NSEventPhaseMayBegin:
        case macos::NSEventPhaseBegan:
            return event::TouchPhase::Started;
        case macos::NSEventPhaseEnded:
            return event::TouchPhase::Ended;
        default:
            return event::TouchPhase::Moved;
    }
}

void scroll_wheel(id self, SEL, const NSEvent* event) {
    Traced t("scrollWheel");
    mouse_motion(self, *event);
    ViewState& state = view_state(self);
    auto window = window_of(state);
    if (!window) return;
    double dx = -event->scrollingDeltaX, dy = event->scrollingDeltaY;
    event::MouseScrollDelta delta;
    if (event->hasPreciseScrollingDeltas) {
        double s = checked_scale(window.get());
        delta = event::scroll::PixelDelta{dpi::PixelPosition<double>{dx * s, dy * s}};
    } else {
        delta = event::scroll::LineDelta{static_cast<float>(dx), static_cast<float>(dy)};
    }
    update_potentially_stale_modifiers(state, *event);
    AppState::queue_event(
        StaticEvent{event::InternalEvent(event::DeviceEvent{{}, event::device_event::MouseWheel{delta}})});
    queue_window_event(window_id_of(window.get()),
                       we::MouseWheel{{}, delta, phase_of(event->phase), event_mods(event->modifierFlags)});
}

void pressure_change_with_event(id self, SEL, const NSEvent* event) {
    Traced t("pressureChangeWithEvent");
    mouse_motion(self, *event);
    auto window = window_of(view_state(self));
    if (!window) return;
    queue_window_event(window_id_of(window.get()),
                       we::TouchpadPressure{{}, event->pressure, static_cast<std::int64_t>(event->stage)});
}

// One rectangle over the whole view with the window's cursor: the invisible one while the cursor
// is hidden, none for the default cursor.
void reset_cursor_rects(id self, SEL) {
    macos::NSView* view = as_view(self);
    macos::NSRect bounds = view->bounds();
    CursorStateCell& cell = *view_state(self).cursor_state;
    std::lock_guard lock(cell.mutex);
    if (!cell.state.visible) {
        view->addCursorRect(bounds, invisible_cursor());
        return;
    }
    if (auto cursor = load_cursor(cell.state.cursor)) view->addCursorRect(bounds, cursor.get());
}

using event::ElementState;
using B = event::MouseButton::Kind;

}  // namespace

void add_cursor_methods(objc::Class* cls) {
    using namespace objc;
    class_addMethod(cls, sel("resetCursorRects"), imp(&reset_cursor_rects), "v@:");
}

void add_pointer_methods(objc::Class* cls) {
    using namespace objc;
    constexpr std::string_view kEvent = "v@:^{NSEvent}";
    class_addMethod(cls, sel("mouseDown:"), imp(&button_handler<B::Left, ElementState::Pressed>), kEvent);
    class_addMethod(cls, sel("mouseUp:"), imp(&button_handler<B::Left, ElementState::Released>), kEvent);
    class_addMethod(cls, sel("rightMouseDown:"), imp(&button_handler<B::Right, ElementState::Pressed>), kEvent);
    class_addMethod(cls, sel("rightMouseUp:"), imp(&button_handler<B::Right, ElementState::Released>), kEvent);
    class_addMethod(cls, sel("otherMouseDown:"), imp(&button_handler<B::Middle, ElementState::Pressed>), kEvent);
    class_addMethod(cls, sel("otherMouseUp:"), imp(&button_handler<B::Middle, ElementState::Released>), kEvent);
    class_addMethod(cls, sel("mouseMoved:"), imp(&mouse_moved), kEvent);
    class_addMethod(cls, sel("mouseDragged:"), imp(&mouse_moved), kEvent);
    class_addMethod(cls, sel("rightMouseDragged:"), imp(&mouse_moved), kEvent);
    class_addMethod(cls, sel("otherMouseDragged:"), imp(&mouse_moved), kEvent);
    class_addMethod(cls, sel("mouseEntered:"), imp(&mouse_entered), kEvent);
    class_addMethod(cls, sel("mouseExited:"), imp(&mouse_exited), kEvent);
    class_addMethod(cls, sel("scrollWheel:"), imp(&scroll_wheel), kEvent);
    class_addMethod(cls, sel("pressureChangeWithEvent:"), imp(&pressure_change_with_event), kEvent);
}

}  // namespace kesh::platform_impl::platform
