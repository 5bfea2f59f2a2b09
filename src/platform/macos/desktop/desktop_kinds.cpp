/*
 * Answers JSON messages that act as the user or the window server would: posting mouse events,
 * disabling event taps, changing the Dock preference, and arranging or reading windows. Handlers
 * validate the message, do the work, and answer through the reply callback, with a failure text
 * for fields they reject. The table built at the end pairs a kind's name with its handler and the
 * thread it runs on, and appends the kinds that input_kinds and user_kinds supply. Handlers keep
 * no state of their own here; effects land in the pointer state, the user defaults and the
 * windows.
 */
#include "platform/macos/desktop/desktop_kinds.h"

#include <array>
#include <string_view>

#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/core_graphics/event_tap.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/foundation/user_defaults.h"

namespace macos::desktop_channel::detail {
namespace {

// One accepted "type" text, the event type it creates, and the button the event carries when the
// message names none.
struct PointerType {
    std::string_view name;
    CGEventType type;
    CGMouseButton button;
};

// The size must match the rows: with fewer rows the rest would be value-initialised with an empty
// name, and a message whose "type" is "" would match one. Moves involve no button, so the left one
// merely fills the field.
constexpr std::array<PointerType, 10> kPointerTypes{{
    {"left_mouse_down", kCGEventLeftMouseDown, kCGMouseButtonLeft},
    {"left_mouse_up", kCGEventLeftMouseUp, kCGMouseButtonLeft},
    {"right_mouse_down", kCGEventRightMouseDown, kCGMouseButtonRight},
    {"right_mouse_up", kCGEventRightMouseUp, kCGMouseButtonRight},
    {"mouse_moved", kCGEventMouseMoved, kCGMouseButtonLeft},
    {"left_mouse_dragged", kCGEventLeftMouseDragged, kCGMouseButtonLeft},
    {"right_mouse_dragged", kCGEventRightMouseDragged, kCGMouseButtonRight},
    {"other_mouse_down", kCGEventOtherMouseDown, kCGMouseButtonCenter},
    {"other_mouse_up", kCGEventOtherMouseUp, kCGMouseButtonCenter},
    {"other_mouse_dragged", kCGEventOtherMouseDragged, kCGMouseButtonCenter},
}};

// True for signed and unsigned JSON integers, but false for a number written with a fraction: 2
// passes, 2.0 does not.
bool is_integer(const Json& v) { return v.is_number_integer(); }

void pointer(const Json& message, const Reply& reply) {
    auto type_field = message.find("type");
    if (type_field == message.end() || !type_field->is_string())
        return reply(Answer::failure("pointer: \"type\" must be a text"));
    // Stays null when no row matches, which is how an unknown name is told apart below.
    const PointerType* found = nullptr;
    for (const auto& t : kPointerTypes)
        if (t.name == type_field->get<std::string>()) found = &t;
    if (!found) return reply(Answer::failure("pointer: unknown type \"" + type_field->get<std::string>() + "\""));
    auto x = message.find("x");
    auto y = message.find("y");
    if (x == message.end() || y == message.end() || !x->is_number() || !y->is_number())
        return reply(Answer::failure("pointer: \"x\" and \"y\" must be numbers"));
    // These fields are optional, but a present one must be an integer. The check runs before the
    // event is created, so the failure returns above and here have nothing to release.
    for (const char* key : {"button", "click_count", "user_data"}) {
        if (message.contains(key) && !is_integer(message[key]))
            return reply(Answer::failure(std::string("pointer: \"") + key + "\" must be an integer"));
    }

    CGMouseButton button = found->button;
    // An explicit button replaces the one from the table, so "other_mouse_down" with button 3 is
    // sent as button 3 instead of the centre one.
    if (message.contains("button")) button = static_cast<CGMouseButton>(message["button"].get<std::int64_t>());
    CGEventRef event =
        CGEventCreateMouseEvent(nullptr, found->type, CGPoint{x->get<double>(), y->get<double>()}, button);
    if (message.contains("click_count"))
        CGEventSetIntegerValueField(event, kCGMouseEventClickState, message["click_count"].get<std::int64_t>());
    if (message.contains("user_data"))
        CGEventSetIntegerValueField(event, kCGEventSourceUserData, message["user_data"].get<std::int64_t>());
    // The system records where the pointer now is before the taps see the event.
    const double main_height = static_cast<double>(CGDisplayPixelsHigh(CGMainDisplayID()));
    // Event coordinates count down from the top of the main display, while this location counts up
    // from its bottom, so y is flipped: with a main height of 900, a message y of 100 is stored as
    // 800. The event itself keeps the unflipped y.
    pointer_state::set_location(NSPoint{x->get<double>(), main_height - y->get<double>()});
    int taps = CGEventPost(kCGSessionEventTap, event);
    // The event came from a Create call, so this function owns it and gives up its reference once
    // posting is done.
    CFRelease(static_cast<CFTypeRef>(event));
    reply(Answer::success(Json{{"taps", taps}}));
}

void tap_timeout(const Json&, const Reply& reply) {
    reply(Answer::success(Json{{"taps", desktop::disable_taps_by_timeout()}}));
}

// The user moves the Dock: its "orientation" preference changes (null or absent removes it) and
// the application's screen parameters change with it.
void dock_preferences(const Json& message, const Reply& reply) {
    auto orientation = message.find("orientation");
    if (orientation != message.end() && !orientation->is_string() && !orientation->is_null())
        return reply(Answer::failure("dock_preferences: \"orientation\" must be a text or null"));
    // Stays empty for both an absent and a null "orientation"; the empty value is what removes the
    // preference.
    std::optional<std::string> value;
    if (orientation != message.end() && orientation->is_string()) value = orientation->get<std::string>();
    // The preference is written before the notification is posted, because observers run during
    // the post and would otherwise read the old orientation.
    macos::detail::set_user_default("com.apple.dock", "orientation", std::move(value));
    NSNotificationCenter::defaultCenter().postNotificationName(NSApplicationDidChangeScreenParametersNotification,
                                                               nullptr);
    reply(Answer::success());
}

// The window a message names by its number; replies with the failure when there is none.
objc::Strong<NSWindow> named_window(const std::string& kind, const Json& message, const Reply& reply) {
    auto number = message.find("number");
    if (number == message.end() || !number->is_number_integer()) {
        // Both failure paths reply here, so a caller that gets an empty result must return without
        // replying again.
        reply(Answer::failure(kind + ": \"number\" must be an integer"));
        return {};
    }
    auto window = NSWindow::window_with_number(number->get<std::int64_t>());
    if (!window) reply(Answer::failure(kind + ": no window with that number"));
    return window;
}

// The user shows or hides a window and drags it to a frame (AppKit screen points).
void arrange_window(const Json& message, const Reply& reply) {
    auto window = named_window("arrange_window", message, reply);
    if (!window) return;
    if (auto frame = message.find("frame"); frame != message.end()) {
        // All four keys are checked before the frame is applied, so an incomplete frame moves
        // nothing. A null "frame" counts as present and fails here. The object and key tests come
        // first because the const lookup by key needs both to hold.
        for (const char* key : {"x", "y", "width", "height"}) {
            if (!frame->is_object() || !frame->contains(key) || !(*frame)[key].is_number())
                return reply(Answer::failure("arrange_window: \"frame\" needs numbers x, y, width and height"));
        }
        window->setFrame(NSRect{{(*frame)["x"].get<double>(), (*frame)["y"].get<double>()},
                                {(*frame)["width"].get<double>(), (*frame)["height"].get<double>()}},
                         true);
    }
    // Handled after the frame, so a window that is being shown comes up already in its new place.
    // Without this field the visibility stays as it is.
    if (auto visible = message.find("visible"); visible != message.end()) {
        if (!visible->is_boolean()) return reply(Answer::failure("arrange_window: \"visible\" must be a boolean"));
        if (visible->get<bool>()) {
            window->orderFront(nullptr);
        } else {
            window->orderOut(nullptr);
        }
    }
    reply(Answer::success());
}

// Whether a click on the window while it is inactive reaches its content: what the frontmost
// view under the middle of the content answers to acceptsFirstMouse:.
bool accepts_first_mouse(const NSWindow& window) {
    NSView* view = window.contentView();
    if (!view) return false;
    // The middle of the content in its own coordinates; from here on p is kept relative to the
    // view being searched.
    NSPoint p{view->frame().size.width / 2, view->frame().size.height / 2};
    for (;;) {
        // Later subviews lie in front of earlier ones, so the loop runs to the end and the last
        // one that contains p wins.
        NSView* hit = nullptr;
        for (const auto& sub : view->subviews().objects)
            if (CGRectContainsPoint(sub->frame(), p)) hit = sub.get();
        if (!hit) break;
        // Shifts p into the subview's coordinates before descending. With a 400 by 300 content, p
        // starts at (200, 150); a subview at (150, 100) turns it into (50, 50).
        p = NSPoint{p.x - hit->frame().origin.x, p.y - hit->frame().origin.y};
        view = hit;
    }
    objc::SEL ask = objc::sel("acceptsFirstMouse:");
    // A view that does not implement the method counts as refusing the click. The null argument
    // means there is no event behind the question.
    return objc::object_respondsToSelector(view, ask) && objc::send<objc::BOOL, objc::id>(view, ask, nullptr);
}

// What the user would see of one window, by its window number.
void read_window(const Json& message, const Reply& reply) {
    auto window = named_window("read_window", message, reply);
    if (!window) return;
    const NSRect f = window->frame();
    reply(Answer::success(Json{
        {"number", window->windowNumber()},
        {"title", window->title()},
        {"frame", {{"x", f.origin.x}, {"y", f.origin.y}, {"width", f.size.width}, {"height", f.size.height}}},
        {"visible", window->isVisible()},
        {"level", window->level()},
        {"ignoresMouseEvents", window->ignoresMouseEvents()},
        {"isKeyWindow", window->isKeyWindow()},
        {"isMainWindow", window->isMainWindow()},
        {"fullscreen", (window->styleMask() & NSWindowStyleMaskFullScreen) != 0},
        {"collectionBehavior", window->collectionBehavior()},
        {"excludedFromWindowsMenu", window->isExcludedFromWindowsMenu()},
        {"acceptsFirstMouse", accepts_first_mouse(*window)},
    }));
}

}  // namespace

// Kinds that touch windows or post application notifications go to the main queue, where AppKit
// work belongs. The pointer and tap kinds run directly on the reader thread, so they do not wait
// for the main run loop to come round.
std::vector<std::pair<std::string, Registration>> desktop_kinds() {
    std::vector<std::pair<std::string, Registration>> kinds{
        {"pointer", {Delivery::reader_thread, &pointer}},
        {"tap_timeout", {Delivery::reader_thread, &tap_timeout}},
        {"dock_preferences", {Delivery::main_queue, &dock_preferences}},
        {"read_window", {Delivery::main_queue, &read_window}},
        {"arrange_window", {Delivery::main_queue, &arrange_window}},
    };
    // The returned vector is a temporary that lives until the loop ends, so its entries can be
    // moved out.
    for (auto& k : input_kinds()) kinds.push_back(std::move(k));
    for (auto& k : user_kinds()) kinds.push_back(std::move(k));
    return kinds;
}

}  // namespace macos::desktop_channel::detail
