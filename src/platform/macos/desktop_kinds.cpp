/*
 * Turns JSON messages into mouse events posted to the session's event taps, and disables taps as a
 * timeout would. The pointer handler looks up the event type by name, checks the remaining fields,
 * builds and posts the event, then replies with the tap count that posting returned. Both handlers
 * are registered for the reader thread, and the list is completed with the kinds from input_kinds.
 */
#include "platform/macos/desktop_kinds.h"

#include <array>
#include <string_view>

#include "platform/macos/event_tap.h"

namespace macos::desktop_channel::detail {
namespace {

// Ties a message's "type" text to the event type and to the button used unless the message gives
// its own.
struct PointerType {
    std::string_view name;
    CGEventType type;
    CGMouseButton button;
};

// Names must be unique, since the search keeps the last match, and the array size must equal the
// number of rows so that no blank entry is left to match an empty text.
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

bool is_integer(const Json& v) { return v.is_number_integer(); }

void pointer(const Json& message, const Reply& reply) {
    auto type_field = message.find("type");
    if (type_field == message.end() || !type_field->is_string())
        return reply(Answer::failure("pointer: \"type\" must be a text"));
    const PointerType* found = nullptr;
    for (const auto& t : kPointerTypes)
        if (t.name == type_field->get<std::string>()) found = &t;
    if (!found) return reply(Answer::failure("pointer: unknown type \"" + type_field->get<std::string>() + "\""));
    auto x = message.find("x");
    auto y = message.find("y");
    // Integers and fractions are both accepted; they are read as double further down.
    if (x == message.end() || y == message.end() || !x->is_number() || !y->is_number())
        return reply(Answer::failure("pointer: \"x\" and \"y\" must be numbers"));
    // Absent fields are skipped, so the event keeps what it was created with. Wrong types are
    // refused here, before there is an event to release.
    for (const char* key : {"button", "click_count", "user_data"}) {
        if (message.contains(key) && !is_integer(message[key]))
            return reply(Answer::failure(std::string("pointer: \"") + key + "\" must be an integer"));
    }

    // Starts from the row's button: "right_mouse_down" alone gives the right button, and a
    // "button" field overrides it.
    CGMouseButton button = found->button;
    if (message.contains("button")) button = static_cast<CGMouseButton>(message["button"].get<std::int64_t>());
    CGEventRef event = CGEventCreateMouseEvent(nullptr, found->type, CGPoint{x->get<double>(), y->get<double>()}, button);
    if (message.contains("click_count"))
        CGEventSetIntegerValueField(event, kCGMouseEventClickState, message["click_count"].get<std::int64_t>());
    if (message.contains("user_data"))
        CGEventSetIntegerValueField(event, kCGEventSourceUserData, message["user_data"].get<std::int64_t>());
    int taps = CGEventPost(kCGSessionEventTap, event);
    // Balances the Create call above; the event must not be used after this.
    CFRelease(static_cast<CFTypeRef>(event));
    reply(Answer::success(Json{{"taps", taps}}));
}

void tap_timeout(const Json&, const Reply& reply) {
    reply(Answer::success(Json{{"taps", desktop::disable_taps_by_timeout()}}));
}

}  // namespace

std::vector<std::pair<std::string, Registration>> desktop_kinds() {
    std::vector<std::pair<std::string, Registration>> kinds{
        {"pointer", {Delivery::reader_thread, &pointer}},
        {"tap_timeout", {Delivery::reader_thread, &tap_timeout}},
    };
    // Moves the entries out of the temporary list, which lives as long as the loop.
    for (auto& k : input_kinds()) kinds.push_back(std::move(k));
    return kinds;
}

}  // namespace macos::desktop_channel::detail
