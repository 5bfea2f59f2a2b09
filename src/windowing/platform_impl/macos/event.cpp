#include "windowing/platform_impl/macos/event.h"

#include <mutex>
#include <unordered_set>

#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/foundation/foundation_string.h"
#include "support/log.h"

namespace kesh::platform_impl::platform {
namespace {

using keyboard::Key;
using keyboard::KeyCode;
using keyboard::KeyCodeKind;
using keyboard::KeyLocation;
using keyboard::NamedKey;
using keyboard::NativeKeyCode;

constexpr std::string_view kTarget = "kesh::platform_impl::platform::event";

struct KeyStrings {
    std::mutex mu;
    std::unordered_set<std::string> strings;  // nodes never move, so views into them stay valid
};

KeyStrings& key_strings() {
    static auto* strings = new KeyStrings();  // lives until the process ends
    return *strings;
}

Key unidentified(std::uint16_t scancode) { return keyboard::key::Unidentified{NativeKeyCode::macos(scancode)}; }

// The first code point of UTF-8 text.
std::optional<char32_t> first_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::u16string units = macos::utf16_of(text);
    char32_t c = units[0];
    if (c >= 0xD800 && c < 0xDC00 && units.size() > 1) c = 0x10000 + ((c - 0xD800) << 10) + (units[1] - 0xDC00);
    return c;
}

// An overridden key's characters are not read: it falls back on the layout's character.
Key get_logical_key_char(const macos::NSEvent& event, const Key& key_without_modifiers, bool overridden) {
    if (!overridden && !event.charactersIgnoringModifiers.empty())
        return keyboard::key::Character{insert_or_get_key_str(event.charactersIgnoringModifiers)};
    if (auto* c = std::get_if<keyboard::key::Character>(&key_without_modifiers))
        return keyboard::key::Dead{first_char(c->text)};
    return keyboard::key::Dead{std::nullopt};
}

}  // namespace

std::string_view insert_or_get_key_str(std::string text) {
    auto& ks = key_strings();
    std::lock_guard lock(ks.mu);
    text.shrink_to_fit();
    return *ks.strings.insert(std::move(text)).first;
}

std::uint16_t get_scancode(const macos::NSEvent& event) { return event.keyCode; }

Key code_to_key(KeyCode code, std::uint16_t scancode) {
    switch (code.kind()) {
        case KeyCodeKind::AltLeft:
        case KeyCodeKind::AltRight:
            return NamedKey::Alt;
        case KeyCodeKind::ControlLeft:
        case KeyCodeKind::ControlRight:
            return NamedKey::Control;
        case KeyCodeKind::ShiftLeft:
        case KeyCodeKind::ShiftRight:
            return NamedKey::Shift;
        case KeyCodeKind::SuperLeft:
        case KeyCodeKind::SuperRight:
            return NamedKey::Super;
        case KeyCodeKind::Enter:
        case KeyCodeKind::NumpadEnter:
            return NamedKey::Enter;
        case KeyCodeKind::Tab:
            return NamedKey::Tab;
        case KeyCodeKind::Space:
            return NamedKey::Space;
        case KeyCodeKind::Backspace:
            return NamedKey::Backspace;
        case KeyCodeKind::Escape:
            return NamedKey::Escape;
        case KeyCodeKind::Delete:
            return NamedKey::Delete;
        case KeyCodeKind::Insert:
            return NamedKey::Insert;
        case KeyCodeKind::Home:
            return NamedKey::Home;
        case KeyCodeKind::End:
            return NamedKey::End;
        case KeyCodeKind::PageUp:
            return NamedKey::PageUp;
        case KeyCodeKind::PageDown:
            return NamedKey::PageDown;
        case KeyCodeKind::NumLock:
            return NamedKey::NumLock;
        case KeyCodeKind::ArrowDown:
            return NamedKey::ArrowDown;
        case KeyCodeKind::ArrowLeft:
            return NamedKey::ArrowLeft;
        case KeyCodeKind::ArrowRight:
            return NamedKey::ArrowRight;
        case KeyCodeKind::ArrowUp:
            return NamedKey::ArrowUp;
        case KeyCodeKind::AudioVolumeDown:
            return NamedKey::AudioVolumeDown;
        case KeyCodeKind::AudioVolumeUp:
            return NamedKey::AudioVolumeUp;
        default:
            break;
    }
    auto kind = static_cast<int>(code.kind());
    auto f1 = static_cast<int>(KeyCodeKind::F1);
    if (kind >= f1 && kind < f1 + 20) return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (kind - f1));
    return unidentified(scancode);
}

KeyLocation code_to_location(KeyCode code) {
    switch (code.kind()) {
        case KeyCodeKind::AltLeft:
        case KeyCodeKind::ControlLeft:
        case KeyCodeKind::SuperLeft:
        case KeyCodeKind::ShiftLeft:
            return KeyLocation::Left;
        case KeyCodeKind::AltRight:
        case KeyCodeKind::ControlRight:
        case KeyCodeKind::SuperRight:
        case KeyCodeKind::ShiftRight:
            return KeyLocation::Right;
        case KeyCodeKind::NumLock:
        case KeyCodeKind::Numpad0:
        case KeyCodeKind::Numpad1:
        case KeyCodeKind::Numpad2:
        case KeyCodeKind::Numpad3:
        case KeyCodeKind::Numpad4:
        case KeyCodeKind::Numpad5:
        case KeyCodeKind::Numpad6:
        case KeyCodeKind::Numpad7:
        case KeyCodeKind::Numpad8:
        case KeyCodeKind::Numpad9:
        case KeyCodeKind::NumpadAdd:
        case KeyCodeKind::NumpadDecimal:
        case KeyCodeKind::NumpadDivide:
        case KeyCodeKind::NumpadEnter:
        case KeyCodeKind::NumpadEqual:
        case KeyCodeKind::NumpadMultiply:
        case KeyCodeKind::NumpadSubtract:
            return KeyLocation::Numpad;
        default:
            return KeyLocation::Standard;
    }
}

std::optional<std::string_view> key_text(const Key& key) {
    if (auto* c = std::get_if<keyboard::key::Character>(&key)) return c->text;
    auto* named = std::get_if<NamedKey>(&key);
    if (!named) return std::nullopt;
    switch (*named) {
        case NamedKey::Enter:
            return "\r";
        case NamedKey::Tab:
            return "\t";
        case NamedKey::Space:
            return " ";
        case NamedKey::Backspace:
            return "\b";
        case NamedKey::Escape:
            return "\x1b";
        default:
            return std::nullopt;
    }
}

Key lookup_key_without_modifiers(std::uint16_t scancode) {
    macos::TISInputSourceRef source = macos::TISCopyCurrentKeyboardLayoutInputSource();
    if (!source) {
        support::log::error(kTarget, "`TISCopyCurrentKeyboardLayoutInputSource` returned null ptr");
        return unidentified(scancode);
    }
    auto data = static_cast<macos::CFDataRef>(
        macos::TISGetInputSourceProperty(source, macos::kTISPropertyUnicodeKeyLayoutData));
    if (!data) {
        macos::CFRelease(source);
        support::log::error(kTarget, "`TISGetInputSourceProperty` returned null ptr");
        return unidentified(scancode);
    }
    auto* layout = reinterpret_cast<const macos::UCKeyboardLayout*>(macos::CFDataGetBytePtr(data));
    std::uint32_t dead_key_state = 0;
    macos::UniChar buffer[16];
    macos::UniCharCount length = 0;
    macos::OSStatus status =
        macos::UCKeyTranslate(layout, scancode, macos::kUCKeyActionDisplay, 0, macos::LMGetKbdType(),
                              macos::kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 16, &length, buffer);
    macos::CFRelease(source);
    if (status != macos::noErr) {
        support::log::error(kTarget, "`UCKeyTranslate` returned with the non-zero value: " + std::to_string(status));
        return unidentified(scancode);
    }
    if (length == 0) {
        support::log::error(kTarget, "`UCKeyTranslate` was succesful but gave a string of 0 length.");
        return unidentified(scancode);
    }
    auto text = macos::utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
    return keyboard::key::Character{insert_or_get_key_str(std::move(text))};
}

keyboard::ModifiersState event_mods(macos::NSUInteger flags) {
    keyboard::ModifiersState m;
    if (flags & macos::NSEventModifierFlagShift) m.bits |= keyboard::ModifiersState::SHIFT;
    if (flags & macos::NSEventModifierFlagControl) m.bits |= keyboard::ModifiersState::CONTROL;
    if (flags & macos::NSEventModifierFlagOption) m.bits |= keyboard::ModifiersState::ALT;
    if (flags & macos::NSEventModifierFlagCommand) m.bits |= keyboard::ModifiersState::SUPER;
    return m;
}

event::KeyEvent create_key_event(const macos::NSEvent& event, bool press, bool repeat, bool in_ime,
                                 std::optional<KeyCode> key_override) {
    std::uint16_t scancode = get_scancode(event);
    KeyCode physical_key = key_override.value_or(KeyCode::from_scancode(scancode));

    std::optional<std::string_view> text_with_all_modifiers;
    if (!key_override && !event.characters.empty()) {
        if (physical_key.kind() == KeyCodeKind::Unidentified) {
            macos::UniChar first = macos::utf16_of(event.characters)[0];
            if (first >= 0xF718 && first <= 0xF71B)
                physical_key = static_cast<KeyCodeKind>(static_cast<int>(KeyCodeKind::F21) + (first - 0xF718));
        }
        text_with_all_modifiers = insert_or_get_key_str(event.characters);
    }

    Key logical_key = code_to_key(physical_key, scancode);
    Key key_without_modifiers = logical_key;
    if (std::holds_alternative<keyboard::key::Unidentified>(logical_key)) {
        key_without_modifiers = lookup_key_without_modifiers(scancode);
        bool control_or_option =
            (event.modifierFlags & (macos::NSEventModifierFlagControl | macos::NSEventModifierFlagOption)) != 0;
        if (!control_or_option && press && text_with_all_modifiers) {
            logical_key = keyboard::key::Character{*text_with_all_modifiers};
        } else {
            logical_key = get_logical_key_char(event, key_without_modifiers, key_override.has_value());
        }
    }

    event::KeyEvent out;
    out.physical_key = physical_key;
    out.logical_key = logical_key;
    out.text = press && !in_ime ? key_text(logical_key) : std::nullopt;
    out.location = code_to_location(physical_key);
    out.state = press ? event::ElementState::Pressed : event::ElementState::Released;
    out.repeat = repeat;
    out.platform_specific.text_with_all_modifiers = text_with_all_modifiers;
    out.platform_specific.key_without_modifiers = key_without_modifiers;
    return out;
}

}  // namespace kesh::platform_impl::platform
