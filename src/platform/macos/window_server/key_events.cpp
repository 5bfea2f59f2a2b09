/*
 * Builds key events from key codes and finds the key for a character, both by running keys through
 * a keyboard layout with UCKeyTranslate. Keys with fixed characters are answered from a table
 * first; the others use the US or German layout. One dead-key state is shared between key-downs,
 * so an accent key affects the next key translated. Building a key-down event moves that state
 * even if the event is never posted, so events must be built in typing order.
 */
#include "platform/macos/window_server/key_events.h"

#include <mutex>
#include <optional>

#include "platform/macos/appkit/application.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/carbon/keyboard_layouts.h"

namespace macos {
namespace {

// Held across the whole translation of a key-down, so that two threads cannot both use up the same
// pending dead key.
std::mutex g_mutex;
std::uint32_t g_dead_key_state = 0;  // guarded by g_mutex

// The characters AppKit reports for keys that type no text.
std::optional<std::u16string> function_key_characters(std::uint16_t code, NSUInteger flags) {
    switch (code) {
        case 0x7E:
            return u"\uF700";
        case 0x7D:
            return u"\uF701";
        case 0x7B:
            return u"\uF702";
        case 0x7C:
            return u"\uF703";
        case 0x72:
            return u"\uF746";
        case 0x75:
            return u"\uF728";
        case 0x73:
            return u"\uF729";
        case 0x77:
            return u"\uF72B";
        case 0x74:
            return u"\uF72C";
        case 0x79:
            return u"\uF72D";
        case 0x47:
            return u"\uF739";
        case 0x33:
            return u"\x7f";
        case 0x30:
            return (flags & NSEventModifierFlagShift) ? u"\x19" : u"\t";
        default:
            break;
    }
    constexpr std::uint16_t f_keys[] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                        0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A};
    // The position in the table gives the character: 0x63 is at index 2 and yields 0xF706, and the
    // last entry, 0x5A, yields 0xF717.
    for (char16_t i = 0; i < 20; ++i)
        if (f_keys[i] == code) return std::u16string(1, static_cast<char16_t>(0xF704 + i));
    // An empty string means a known key without characters and ends the lookup; nullopt sends the
    // key on to the layout.
    if (code >= 0x36 && code <= 0x3F) return u"";  // modifier keys
    return std::nullopt;
}

// The dead-key state behind dead is both read and updated. The result is empty on an error, and
// also for a dead key, which only changes the state.
std::string translate(const UCKeyboardLayout* layout, std::uint16_t code, std::uint16_t action, std::uint32_t state,
                      std::uint32_t* dead) {
    UniChar buffer[16];
    UniCharCount length = 0;
    if (UCKeyTranslate(layout, code, action, state, LMGetKbdType(), 0, dead, 16, &length, buffer) != noErr) return {};
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}

}  // namespace

NSEvent keyEventWithKeyCode(NSEventType type, std::uint16_t keyCode, NSUInteger modifierFlags, bool isARepeat) {
    NSEvent e;
    e.type = type;
    e.keyCode = keyCode;
    e.modifierFlags = modifierFlags;
    // Only a key-down can repeat, so the flag is dropped for other types.
    e.isARepeat = type == NSEventTypeKeyDown && isARepeat;
    if (type == NSEventTypeFlagsChanged) return e;
    // Returns before the layout is used, so these keys leave a pending dead key as it was.
    if (auto special = function_key_characters(keyCode, modifierFlags)) {
        e.characters = e.charactersIgnoringModifiers = utf8_of(*special);
        return e;
    }
    TISInputSourceRef source = TISCopyInputSourceWithID(kInputSourceUS);
    {
        TISInputSourceRef current = TISCopyCurrentKeyboardInputSource();
        const char* id =
            current ? static_cast<const char*>(TISGetInputSourceProperty(current, kTISPropertyInputSourceID)) : nullptr;
        // US is the fallback for any current source other than German. The first source is
        // released before it is replaced, which leaves one reference for the release at the end.
        if (id && std::string_view(id) == kInputSourceGerman) {
            CFRelease(source);
            source = TISCopyInputSourceWithID(kInputSourceGerman);
        }
        CFRelease(current);
    }
    // The layout bytes belong to source, so source must outlive the translations below.
    auto* layout = reinterpret_cast<const UCKeyboardLayout*>(
        CFDataGetBytePtr(static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))));
    // Command is masked out so that a shortcut reports the character its key types without
    // Command. Control and Option still count in characters, while charactersIgnoringModifiers
    // keeps only Shift and Caps Lock.
    std::uint32_t state = uc_modifier_state(modifierFlags) & ~kUCCommandKeyState;
    std::uint32_t shift_only = state & (kUCShiftKeyState | kUCAlphaLockState);
    if (type == NSEventTypeKeyDown) {
        std::lock_guard lock(g_mutex);
        // The second translation starts from this copy. Using the shared state would feed it what
        // the first had just changed, and the key would count twice.
        std::uint32_t before = g_dead_key_state;
        e.characters = translate(layout, keyCode, kUCKeyActionDown, state, &g_dead_key_state);
        e.charactersIgnoringModifiers = translate(layout, keyCode, kUCKeyActionDown, shift_only, &before);
    } else {
        // A key-up types nothing; its characters are those of the key alone (none for a dead key).
        std::uint32_t alone = 0;
        e.characters = translate(layout, keyCode, kUCKeyActionDown, state, &alone);
        // Translating a dead key leaves a non-zero state, which must not carry into the second
        // translation.
        alone = 0;
        e.charactersIgnoringModifiers = translate(layout, keyCode, kUCKeyActionDown, shift_only, &alone);
    }
    CFRelease(source);
    return e;
}

std::optional<KeyStroke> keyStrokeForCharacter(char32_t character) {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    if (!source) return std::nullopt;
    auto* layout = reinterpret_cast<const UCKeyboardLayout*>(
        CFDataGetBytePtr(static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))));
    std::u16string units;
    // Above 0xFFFF a character needs a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (character >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    } else {
        units += static_cast<char16_t>(character);
    }
    std::string wanted = utf8_of(units);
    std::optional<KeyStroke> found;
    // Tries each key in code order, plain before Shift, and stops at the first match, so the
    // lowest key code wins when several keys type the character.
    for (std::uint16_t code = 0; code < 0x80 && !found; ++code) {
        if (function_key_characters(code, 0)) continue;
        for (NSUInteger flags : {NSUInteger{0}, NSUInteger{NSEventModifierFlagShift}}) {
            std::uint32_t dead = 0;
            // Each try starts with no dead key pending and leaves the shared state alone. A key
            // that ends with a pending state is refused, as it would alter the next key.
            if (translate(layout, code, kUCKeyActionDown, uc_modifier_state(flags), &dead) == wanted && dead == 0) {
                found = KeyStroke{code, flags};
                break;
            }
        }
    }
    CFRelease(source);
    return found;
}

void postKeyEvent(NSEventType type, std::uint16_t keyCode, NSUInteger modifierFlags, bool isARepeat) {
    NSApplication::sharedApplication()->postEvent(keyEventWithKeyCode(type, keyCode, modifierFlags, isARepeat), false);
}

namespace internal {
// Drops a pending dead key, so the next key-down is translated on its own.
void reset_key_events() {
    std::lock_guard lock(g_mutex);
    g_dead_key_state = 0;
}
}  // namespace internal

}  // namespace macos
