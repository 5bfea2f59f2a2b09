/*
 * Plays keys into the shared application: text is split into UTF-16 units, each unit is looked up
 * as a key stroke, and each stroke is sent as a key-down and key-up pair. The lookup reads the
 * layout current at that moment, so select the input source first.
 */
#include "platform/macos/testing/testing_keyboard.h"

#include <string>

#include "platform/macos/appkit/application.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/window_server/key_events.h"
#include "support/fatal.h"

namespace macos::testing {

void select_input_source(std::string_view id) {
    TISInputSourceRef source = TISCopyInputSourceWithID(id);
    if (TISSelectInputSource(source) != noErr) support::fatal("no input source " + std::string(id));
    CFRelease(source);
}

void play_key(std::uint16_t key_code, NSUInteger modifier_flags) {
    NSApplication* app = NSApplication::sharedApplication();
    app->sendEvent(keyEventWithKeyCode(NSEventTypeKeyDown, key_code, modifier_flags, false));
    // This must follow the key-down; it leaves the dead-key state that the key-down set.
    app->sendEvent(keyEventWithKeyCode(NSEventTypeKeyUp, key_code, modifier_flags, false));
}

void play_text(std::string_view text) {
    std::u16string units = utf16_of(text);
    for (char16_t unit : units) {
        auto stroke = keyStrokeForCharacter(unit);
        if (!stroke) support::fatal("no key types " + utf8_of(std::u16string(1, unit)));
        play_key(stroke->keyCode, stroke->modifierFlags);
    }
}

}  // namespace macos::testing
