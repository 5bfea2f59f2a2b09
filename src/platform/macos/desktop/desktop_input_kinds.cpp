// The desktop channel's kinds for input that reaches the host's own windows: pointer input to
// the window under the pointer, key presses, typed text and the choice of input source.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/macos/appkit/window.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/desktop/desktop_kinds.h"
#include "platform/macos/window_server/key_events.h"
#include "platform/macos/window_server/window_server.h"

namespace macos::desktop_channel::detail {
namespace {

// Ties a message's type name to its event type and to the button assumed when the message gives
// none.
struct WindowPointerType {
    std::string_view name;
    NSEventType type;
    NSInteger button;
};

constexpr std::array<WindowPointerType, 12> kWindowPointerTypes{{
    {"left_mouse_down", NSEventTypeLeftMouseDown, 0},
    {"left_mouse_up", NSEventTypeLeftMouseUp, 0},
    {"right_mouse_down", NSEventTypeRightMouseDown, 1},
    {"right_mouse_up", NSEventTypeRightMouseUp, 1},
    {"mouse_moved", NSEventTypeMouseMoved, 0},
    {"left_mouse_dragged", NSEventTypeLeftMouseDragged, 0},
    {"right_mouse_dragged", NSEventTypeRightMouseDragged, 1},
    {"other_mouse_down", NSEventTypeOtherMouseDown, 2},
    {"other_mouse_up", NSEventTypeOtherMouseUp, 2},
    {"other_mouse_dragged", NSEventTypeOtherMouseDragged, 2},
    {"scroll_wheel", NSEventTypeScrollWheel, 0},
    {"pressure", NSEventTypePressure, 0},
}};

// Absent and not a text look the same to the caller, which reports both with one error.
std::optional<std::string> text_field(const Json& m, const char* key) {
    auto f = m.find(key);
    if (f == m.end() || !f->is_string()) return std::nullopt;
    return f->get<std::string>();
}

// Checks that each optional field present has the right type; the error names the first that
// does not.
std::optional<std::string> check_fields(const char* kind, const Json& m, std::initializer_list<const char*> integers,
                                        std::initializer_list<const char*> numbers,
                                        std::initializer_list<const char*> flags) {
    // The contains test must come first, because indexing a constant JSON object with a missing
    // key is undefined. A field that is present but null counts as the wrong type, not as absent.
    for (const char* k : integers)
        if (m.contains(k) && !m[k].is_number_integer()) return std::string(kind) + ": \"" + k + "\" must be an integer";
    // Whole numbers pass here too, so a delta of 3 is as good as 3.0.
    for (const char* k : numbers)
        if (m.contains(k) && !m[k].is_number()) return std::string(kind) + ": \"" + k + "\" must be a number";
    for (const char* k : flags)
        if (m.contains(k) && !m[k].is_boolean()) return std::string(kind) + ": \"" + k + "\" must be true or false";
    return std::nullopt;
}

// Call only after check_fields has accepted "modifier_flags"; the conversion throws on a text.
NSUInteger modifier_flags(const Json& m) {
    return m.contains("modifier_flags") ? static_cast<NSUInteger>(m["modifier_flags"].get<std::int64_t>()) : 0;
}

// Checks the whole message before building the event, so a message with a bad field delivers
// nothing. Every path replies exactly once.
void window_pointer(const Json& m, const Reply& reply) {
    auto type = text_field(m, "type");
    if (!type) return reply(Answer::failure("window_pointer: \"type\" must be a text"));
    const WindowPointerType* found = nullptr;
    for (const auto& t : kWindowPointerTypes)
        if (t.name == *type) found = &t;
    if (!found) return reply(Answer::failure("window_pointer: unknown type \"" + *type + "\""));
    if (!m.contains("x") || !m.contains("y") || !m["x"].is_number() || !m["y"].is_number())
        return reply(Answer::failure("window_pointer: \"x\" and \"y\" must be numbers"));
    // Checked for every type, so a wrongly typed "delta_x" fails a button press too, although only
    // scrolling uses it.
    if (auto bad = check_fields("window_pointer", m, {"button", "click_count", "modifier_flags", "stage"},
                                {"pressure", "delta_x", "delta_y"}, {"precise"}))
        return reply(Answer::failure(*bad));

    // Desktop points, top-left origin, into the screen's own coordinates (bottom-left, y up).
    const double main_height = CGDisplayBounds(CGMainDisplayID()).size.height;
    NSEvent e;
    e.type = found->type;
    // On a main display 1080 points high, y 100 from the top becomes 980 from the bottom. The
    // field holds a screen position at this stage, whatever window the event ends up in.
    e.locationInWindow = NSPoint{m["x"].get<double>(), main_height - m["y"].get<double>()};
    e.modifierFlags = modifier_flags(m);
    // The message wins over the table: "other_mouse_down" means button 2 unless "button" says, for
    // example, 3.
    e.buttonNumber = m.contains("button") ? m["button"].get<NSInteger>() : found->button;
    e.clickCount = m.contains("click_count") ? m["click_count"].get<NSInteger>() : 0;
    e.pressure = m.contains("pressure") ? m["pressure"].get<float>() : 0.0F;
    e.stage = m.contains("stage") ? m["stage"].get<NSInteger>() : 0;
    // Other types keep the event's default deltas, even when the message carries some.
    if (found->type == NSEventTypeScrollWheel) {
        // Precise deltas are pixels (trackpads); otherwise lines (a notched wheel).
        e.scrollingDeltaX = e.deltaX = m.value("delta_x", 0.0);
        e.scrollingDeltaY = e.deltaY = m.value("delta_y", 0.0);
        e.hasPreciseScrollingDeltas = m.value("precise", false);
    }
    NSInteger window = post_mouse_event(e);
    // A window number of 0 means that no window took the event, and it is reported as null.
    reply(Answer::success(Json{{"window", window ? Json(window) : Json(nullptr)}}));
}

// Where key events go now: the key window's number, null when no window is key.
Json key_window_result() {
    NSWindow* key = NSWindow::key_window();
    return Json{{"window", key ? Json(key->windowNumber()) : Json(nullptr)}};
}

// Ties a key message's type name to the event type that is posted for it.
struct KeyType {
    std::string_view name;
    NSEventType type;
};

constexpr std::array<KeyType, 3> kKeyTypes{{
    {"down", NSEventTypeKeyDown},
    {"up", NSEventTypeKeyUp},
    {"flags_changed", NSEventTypeFlagsChanged},
}};

// Posts one raw key event with the code and modifiers exactly as given; unlike typed text, nothing
// is looked up on the layout here.
void key(const Json& m, const Reply& reply) {
    auto type = text_field(m, "type");
    if (!type) return reply(Answer::failure("key: \"type\" must be a text"));
    const KeyType* found = nullptr;
    for (const auto& t : kKeyTypes)
        if (t.name == *type) found = &t;
    if (!found) return reply(Answer::failure("key: unknown type \"" + *type + "\""));
    // The order matters: presence, then type, then range, since each test relies on the one
    // before. It also makes the narrowing to 16 bits below lossless.
    if (!m.contains("key_code") || !m["key_code"].is_number_integer() || m["key_code"].get<std::int64_t>() < 0 ||
        m["key_code"].get<std::int64_t>() > 0x7F)
        return reply(Answer::failure("key: \"key_code\" must be an integer from 0 to 127"));
    if (auto bad = check_fields("key", m, {"modifier_flags"}, {}, {"repeat"})) return reply(Answer::failure(*bad));
    postKeyEvent(found->type, static_cast<std::uint16_t>(m["key_code"].get<std::int64_t>()), modifier_flags(m),
                 m.value("repeat", false));
    // Read after the post, so it names the window that is key at that moment and does not show
    // that the event was handled.
    reply(Answer::success(key_window_result()));
}

// The code points of UTF-8 text (the channel's parser lets only valid UTF-8 through).
std::vector<char32_t> code_points(std::string_view text) {
    // The lead byte gives the number of continuation bytes, and each of those adds six bits.
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload: five bits for a two-byte sequence, four for
        // three bytes, three for four. For C3 A9, C3 & 1F is 3, and (3 << 6) | 29 gives E9.
        char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
        // The size test keeps the loop inside the text if a sequence were cut short.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Works in two passes: the first turns each code point into a key stroke on the current input
// source, the second posts them. An empty text succeeds without posting anything.
void type_text(const Json& m, const Reply& reply) {
    auto text = text_field(m, "text");
    if (!text) return reply(Answer::failure("type: \"text\" must be a text"));
    // Every character must be typeable before any key goes down, so a failure types nothing.
    std::vector<KeyStroke> strokes;
    for (char32_t c : code_points(*text)) {
        auto stroke = keyStrokeForCharacter(c);
        if (!stroke)
            return reply(Answer::failure("type: no key types character U+" + [c] {
                char buffer[16];
                // Pads to at least four digits, so a tab shows as U+0009; the largest code point,
                // 10FFFF, needs six and fits the buffer.
                std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
                return std::string(buffer);
            }() + " on the current input source"));
        strokes.push_back(*stroke);
    }
    // Each key goes up before the next goes down, so a doubled letter is two separate presses and
    // neither is marked as a repeat. Modifiers travel as flags on both events; no separate
    // flags-changed event is posted.
    for (const auto& s : strokes) {
        postKeyEvent(NSEventTypeKeyDown, s.keyCode, s.modifierFlags, false);
        postKeyEvent(NSEventTypeKeyUp, s.keyCode, s.modifierFlags, false);
    }
    reply(Answer::success());
}

// Maps the short name used on the channel to the identifier the input source is looked up by.
struct InputSourceName {
    std::string_view name;
    std::string_view id;
};

constexpr std::array<InputSourceName, 3> kInputSources{{
    {"us", kInputSourceUS},
    {"german", kInputSourceGerman},
    {"composing", kInputSourceComposing},
}};

// The choice outlasts the message: later "type" messages look up their keys on the source selected
// here.
void input_source(const Json& m, const Reply& reply) {
    auto name = text_field(m, "source");
    if (!name) return reply(Answer::failure("input_source: \"source\" must be a text"));
    for (const auto& s : kInputSources) {
        if (s.name != *name) continue;
        // The Copy call hands over a reference, which is released right after the selection and
        // before its status is tested, so the failure path does not leak it.
        TISInputSourceRef source = TISCopyInputSourceWithID(s.id);
        OSStatus status = TISSelectInputSource(source);
        if (source) CFRelease(source);
        if (status != noErr) return reply(Answer::failure("input_source: \"" + *name + "\" could not be selected"));
        return reply(Answer::success());
    }
    // Reached only when no name matched, since a match returns from inside the loop.
    reply(Answer::failure("input_source: unknown source \"" + *name + "\""));
}

}  // namespace

// Pairs each kind with its handler and delivery, in the form the channel's registry stores. The
// handlers touch windows and post events without locks of their own, so a kind added here that
// does the same needs the main queue as well.
std::vector<std::pair<std::string, Registration>> input_kinds() {
    // All on the main queue: windows are the main thread's, and keys, typed text and the input
    // source must stay in the order the test sent them.
    return {
        {"window_pointer", {Delivery::main_queue, &window_pointer}},
        {"key", {Delivery::main_queue, &key}},
        {"type", {Delivery::main_queue, &type_text}},
        {"input_source", {Delivery::main_queue, &input_source}},
    };
}

}  // namespace macos::desktop_channel::detail
