/*
 * Routes mouse events to windows. post_mouse_event takes an event whose location is in screen
 * coordinates, updates the pointer's location and buttons, queues tracking-rectangle crossings,
 * then queues the event itself for its target window. While a button is held, events other than
 * presses stay with the window that took the last press.
 */
#include "platform/macos/window_server/window_server.h"

#include <optional>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/pointer.h"

namespace macos {
namespace {

// The window that took the last press, while a button is held.
std::optional<std::int64_t> g_pressed_in;

NSUInteger button_bit(const NSEvent& e) {
    switch (e.type) {
        case NSEventTypeLeftMouseDown:
        case NSEventTypeLeftMouseUp:
            return 1;
        case NSEventTypeRightMouseDown:
        case NSEventTypeRightMouseUp:
            return 2;
        case NSEventTypeOtherMouseDown:
        case NSEventTypeOtherMouseUp:
            // Numbers below 2 are treated as 2, so another button cannot collide with the left and
            // right bits: button 2 gives 4 and button 3 gives 8.
            return NSUInteger{1} << (e.buttonNumber < 2 ? 2 : e.buttonNumber);
        default:
            return 0;
    }
}

bool is_down(NSEventType t) {
    return t == NSEventTypeLeftMouseDown || t == NSEventTypeRightMouseDown || t == NSEventTypeOtherMouseDown;
}
bool is_up(NSEventType t) {
    return t == NSEventTypeLeftMouseUp || t == NSEventTypeRightMouseUp || t == NSEventTypeOtherMouseUp;
}

// Entered and exited events for the tracking rectangles of each window's content view that the
// pointer crossed: exits first, then entries.
void post_crossings(NSPoint screen, const NSEvent& cause) {
    // Kept apart so that all exits are posted before any entry, whatever order the windows are
    // visited in.
    std::vector<NSEvent> exits, entries;
    for (auto& window : NSWindow::live_windows()) {
        NSView* view = window->contentView();
        if (!view) continue;
        NSPoint in_window{screen.x - window->frame().origin.x, screen.y - window->frame().origin.y};
        NSPoint p = view->convertPoint(in_window, nullptr);
        // A hidden window, or one that ignores the mouse, counts as not under the pointer, so a
        // rectangle that was inside gets its exit event.
        bool reachable = window->isVisible() && !window->ignoresMouseEvents();
        for (const auto& t : view->tracking_rects()) {
            bool inside = reachable && CGRectContainsPoint(t.rect, p);
            // Only a change produces an event. The new state is stored at once, so the next
            // pointer event is compared with it.
            if (inside == t.inside) continue;
            view->set_tracking_inside(t.tag, inside);
            // Copying the cause keeps its remaining fields; only the type, window, location and
            // tracking number are replaced.
            NSEvent e = cause;
            e.type = inside ? NSEventTypeMouseEntered : NSEventTypeMouseExited;
            e.windowNumber = window->windowNumber();
            e.locationInWindow = in_window;
            e.trackingNumber = t.tag;
            (inside ? entries : exits).push_back(e);
        }
    }
    auto* app = NSApplication::sharedApplication();
    for (const auto& e : exits) app->postEvent(e, false);
    for (const auto& e : entries) app->postEvent(e, false);
}

}  // namespace

NSInteger post_mouse_event(NSEvent event) {
    const NSPoint screen = event.locationInWindow;
    pointer_state::set_location(screen);
    // The held buttons form a bit mask: with left held (1), pressing right gives 3, and releasing
    // left then leaves 2.
    NSUInteger buttons = NSEvent::pressedMouseButtons();
    if (is_down(event.type)) buttons |= button_bit(event);
    if (is_up(event.type)) buttons &= ~button_bit(event);
    pointer_state::set_pressed_buttons(buttons);

    post_crossings(screen, event);

    objc::Strong<NSWindow> target;
    // A drag or release goes to the pressed window even when the pointer has left it. If that
    // number no longer finds a window, the window under the pointer is used.
    if (g_pressed_in && !is_down(event.type)) target = NSWindow::window_with_number(*g_pressed_in);
    if (!target) target = NSWindow::window_at_point(screen);
    if (is_down(event.type)) g_pressed_in = target ? std::optional(target->windowNumber()) : std::nullopt;
    // This must come after the target is chosen, or the last release would miss the window that
    // took the press.
    if (buttons == 0) g_pressed_in.reset();
    // With no window to receive it the event is dropped and 0 returned, but the pointer state and
    // crossings are already updated.
    if (!target) return 0;
    event.windowNumber = target->windowNumber();
    event.locationInWindow = NSPoint{screen.x - target->frame().origin.x, screen.y - target->frame().origin.y};
    NSApplication::sharedApplication()->postEvent(event, false);
    return event.windowNumber;
}

}  // namespace macos
