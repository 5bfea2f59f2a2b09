#pragma once
// The window server's side of the keyboard: it turns the user's key presses into NSEvents whose
// characters come from the current input source (dead keys combining with the next key), and
// queues them for the application, which routes key events to the key window.

#include <cstdint>
#include <optional>

#include "platform/macos/appkit/ns_event.h"

namespace macos {

// The event of a key going down (NSEventTypeKeyDown), up (NSEventTypeKeyUp) or of a modifier
// key changing the flags (NSEventTypeFlagsChanged, whose flags are those after the change).
// Key-downs move the window server's dead-key state.
NSEvent keyEventWithKeyCode(NSEventType type, std::uint16_t keyCode, NSUInteger modifierFlags, bool isARepeat);

// The key (and whether Shift is held) that types the character on the current input source's
// layout without dead keys; none when no key does.
struct KeyStroke {
    std::uint16_t keyCode = 0;
    NSUInteger modifierFlags = 0;
};
std::optional<KeyStroke> keyStrokeForCharacter(char32_t character);

// The user's key reaches the system: the event above, queued for the application. Any thread.
void postKeyEvent(NSEventType type, std::uint16_t keyCode, NSUInteger modifierFlags, bool isARepeat);

namespace internal {
void reset_key_events();
}

}  // namespace macos
