#pragma once
// Key events of the view: the physical key from the virtual key code, the logical key from the
// event's characters and the current keyboard layout, the text and the location. Every text in a
// key event is interned for the life of the process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/macos/appkit/ns_event.h"
#include "windowing/event.h"
#include "windowing/keyboard.h"

namespace kesh::platform_impl::platform {

// The interned copy of the text: equal texts give the same stored string. Any thread.
std::string_view insert_or_get_key_str(std::string text);

// The event's virtual key code.
std::uint16_t get_scancode(const macos::NSEvent& event);

// The named key of a physical key; other keys give Unidentified carrying the key code.
keyboard::Key code_to_key(keyboard::KeyCode code, std::uint16_t scancode);
keyboard::KeyLocation code_to_location(keyboard::KeyCode code);
// The text a logical key types: its characters, or a control character for Enter, Tab, Space,
// Backspace and Escape; none for the rest.
std::optional<std::string_view> key_text(const keyboard::Key& key);

// What the key gives on the current keyboard layout without modifiers; Unidentified carrying the
// key code when the layout cannot tell (logged).
keyboard::Key lookup_key_without_modifiers(std::uint16_t scancode);

// The modifier set of an NSEvent's flags (Shift, Control, Option and Command only).
keyboard::ModifiersState event_mods(macos::NSUInteger modifier_flags);

// Builds the key event of an NSEvent. An override replaces the physical key and keeps the event's
// characters unread.
event::KeyEvent create_key_event(const macos::NSEvent& event, bool press, bool repeat, bool in_ime,
                                 std::optional<keyboard::KeyCode> key_override);

}  // namespace kesh::platform_impl::platform
