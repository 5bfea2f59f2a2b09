#pragma once
// Test hooks of the keyboard: input-source failures, the keyboard type, and playing the user's
// keys and typing. Production code never includes this header.

#include <cstdint>
#include <string_view>
#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/desktop/keyboard_control.h"

namespace macos::testing {

using internal::LayoutFailure;
using internal::set_keyboard_type;
using internal::set_layout_failure;

// Makes the input source with that id current (see carbon_keyboard.h for the ids).
void select_input_source(std::string_view id);
// The user presses and releases a key now: both events go through the shared application to the
// key window's first responder before the call returns.
void play_key(std::uint16_t key_code, NSUInteger modifier_flags = 0);
// Types the text key by key on the current layout (Shift where a character needs it); a
// character no key types stops the program.
void play_text(std::string_view text);

}  // namespace macos::testing
