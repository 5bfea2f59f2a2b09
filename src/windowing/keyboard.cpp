#include "windowing/keyboard.h"

#include <array>
#include <cstdio>

namespace kesh::keyboard {
namespace {

using K = KeyCodeKind;
// Marks a code without a name in the table below.
constexpr K kGap = K::Unidentified;

// macOS virtual key codes 0x00 to 0x7E.
constexpr std::array<K, 0x7F> kScancodes = {
    /* 0x00 */ K::KeyA,
    /* 0x01 */ K::KeyS,
    /* 0x02 */ K::KeyD,
    /* 0x03 */ K::KeyF,
    /* 0x04 */ K::KeyH,
    /* 0x05 */ K::KeyG,
    /* 0x06 */ K::KeyZ,
    /* 0x07 */ K::KeyX,
    /* 0x08 */ K::KeyC,
    /* 0x09 */ K::KeyV,
    /* 0x0A */ K::Backquote,
    /* 0x0B */ K::KeyB,
    /* 0x0C */ K::KeyQ,
    /* 0x0D */ K::KeyW,
    /* 0x0E */ K::KeyE,
    /* 0x0F */ K::KeyR,
    /* 0x10 */ K::KeyY,
    /* 0x11 */ K::KeyT,
    /* 0x12 */ K::Digit1,
    /* 0x13 */ K::Digit2,
    /* 0x14 */ K::Digit3,
    /* 0x15 */ K::Digit4,
    /* 0x16 */ K::Digit6,
    /* 0x17 */ K::Digit5,
    /* 0x18 */ K::Equal,
    /* 0x19 */ K::Digit9,
    /* 0x1A */ K::Digit7,
    /* 0x1B */ K::Minus,
    /* 0x1C */ K::Digit8,
    /* 0x1D */ K::Digit0,
    /* 0x1E */ K::BracketRight,
    /* 0x1F */ K::KeyO,
    /* 0x20 */ K::KeyU,
    /* 0x21 */ K::BracketLeft,
    /* 0x22 */ K::KeyI,
    /* 0x23 */ K::KeyP,
    /* 0x24 */ K::Enter,
    /* 0x25 */ K::KeyL,
    /* 0x26 */ K::KeyJ,
    /* 0x27 */ K::Quote,
    /* 0x28 */ K::KeyK,
    /* 0x29 */ K::Semicolon,
    /* 0x2A */ K::Backslash,
    /* 0x2B */ K::Comma,
    /* 0x2C */ K::Slash,
    /* 0x2D */ K::KeyN,
    /* 0x2E */ K::KeyM,
    /* 0x2F */ K::Period,
    /* 0x30 */ K::Tab,
    /* 0x31 */ K::Space,
    /* 0x32 */ K::Backquote,
    /* 0x33 */ K::Backspace,
    /* 0x34 */ kGap,
    /* 0x35 */ K::Escape,
    /* 0x36 */ K::SuperRight,
    /* 0x37 */ K::SuperLeft,
    /* 0x38 */ K::ShiftLeft,
    /* 0x39 */ K::CapsLock,
    /* 0x3A */ K::AltLeft,
    /* 0x3B */ K::ControlLeft,
    /* 0x3C */ K::ShiftRight,
    /* 0x3D */ K::AltRight,
    /* 0x3E */ K::ControlRight,
    /* 0x3F */ K::Fn,
    /* 0x40 */ K::F17,
    /* 0x41 */ K::NumpadDecimal,
    /* 0x42 */ kGap,
    /* 0x43 */ K::NumpadMultiply,
    /* 0x44 */ kGap,
    /* 0x45 */ K::NumpadAdd,
    /* 0x46 */ kGap,
    /* 0x47 */ K::NumLock,
    /* 0x48 */ kGap,
    /* 0x49 */ K::AudioVolumeDown,
    /* 0x4A */ kGap,
    /* 0x4B */ K::NumpadDivide,
    /* 0x4C */ K::NumpadEnter,
    /* 0x4D */ kGap,
    /* 0x4E */ K::NumpadSubtract,
    /* 0x4F */ K::F18,
    /* 0x50 */ K::F19,
    /* 0x51 */ K::NumpadEqual,
    /* 0x52 */ K::Numpad0,
    /* 0x53 */ K::Numpad1,
    /* 0x54 */ K::Numpad2,
    /* 0x55 */ K::Numpad3,
    /* 0x56 */ K::Numpad4,
    /* 0x57 */ K::Numpad5,
    /* 0x58 */ K::Numpad6,
    /* 0x59 */ K::Numpad7,
    /* 0x5A */ K::F20,
    /* 0x5B */ K::Numpad8,
    /* 0x5C */ K::Numpad9,
    /* 0x5D */ K::IntlYen,
    /* 0x5E */ kGap,
    /* 0x5F */ kGap,
    /* 0x60 */ K::F5,
    /* 0x61 */ K::F6,
    /* 0x62 */ K::F7,
    /* 0x63 */ K::F3,
    /* 0x64 */ K::F8,
    /* 0x65 */ K::F9,
    /* 0x66 */ kGap,
    /* 0x67 */ K::F11,
    /* 0x68 */ kGap,
    /* 0x69 */ K::F13,
    /* 0x6A */ K::F16,
    /* 0x6B */ K::F14,
    /* 0x6C */ kGap,
    /* 0x6D */ K::F10,
    /* 0x6E */ kGap,
    /* 0x6F */ K::F12,
    /* 0x70 */ kGap,
    /* 0x71 */ K::F15,
    /* 0x72 */ K::Insert,
    /* 0x73 */ K::Home,
    /* 0x74 */ K::PageUp,
    /* 0x75 */ K::Delete,
    /* 0x76 */ K::F4,
    /* 0x77 */ K::End,
    /* 0x78 */ K::F2,
    /* 0x79 */ K::PageDown,
    /* 0x7A */ K::F1,
    /* 0x7B */ K::ArrowLeft,
    /* 0x7C */ K::ArrowRight,
    /* 0x7D */ K::ArrowDown,
    /* 0x7E */ K::ArrowUp,
};

constexpr std::string_view kKeyCodeNames[] = {"Unidentified",
#define KESH_X(name) #name,
                                              KESH_KEY_CODE_NAMES(KESH_X)
#undef KESH_X
};

constexpr std::string_view kNamedKeyNames[] = {
#define KESH_X(name) #name,
    KESH_NAMED_KEY_NAMES(KESH_X)
#undef KESH_X
};

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

}  // namespace

KeyCode KeyCode::from_scancode(uint16_t scancode) {
    if (scancode < kScancodes.size() && kScancodes[scancode] != kGap) return KeyCode(kScancodes[scancode]);
    return KeyCode::unidentified(NativeKeyCode::macos(scancode));
}

std::string_view key_code_name(KeyCodeKind kind) { return kKeyCodeNames[static_cast<size_t>(kind)]; }

std::string_view named_key_name(NamedKey key) { return kNamedKeyNames[static_cast<size_t>(key)]; }

std::string debug_string(const NativeKeyCode& code) {
    switch (code.platform) {
        case NativeKeyCode::Platform::Unidentified:
            return "Unidentified";
        case NativeKeyCode::Platform::Windows:
            return "Windows(" + hex(code.code) + ")";
        case NativeKeyCode::Platform::MacOS:
            return "MacOS(" + hex(code.code) + ")";
        case NativeKeyCode::Platform::Gtk:
            return "Gtk(" + hex(code.code) + ")";
        case NativeKeyCode::Platform::Android:
            return "Android(" + hex(code.code) + ")";
    }
    return "Unidentified";
}

std::string debug_string(const KeyCode& code) {
    if (code.kind() == KeyCodeKind::Unidentified) return "Unidentified(" + debug_string(code.native()) + ")";
    return std::string(key_code_name(code.kind()));
}

std::string debug_string(const Key& key) {
    struct V {
        std::string operator()(const key::Character& c) const { return "Character(\"" + std::string(c.text) + "\")"; }
        std::string operator()(const key::Unidentified& u) const {
            return "Unidentified(" + debug_string(u.native) + ")";
        }
        std::string operator()(const key::Dead& d) const {
            if (!d.character) return "Dead(None)";
            return "Dead(Some(U+" + hex(static_cast<uint32_t>(*d.character)).substr(2) + "))";
        }
        std::string operator()(NamedKey n) const { return std::string(named_key_name(n)); }
    };
    return std::visit(V{}, key);
}

std::string debug_string(KeyLocation location) {
    switch (location) {
        case KeyLocation::Standard:
            return "Standard";
        case KeyLocation::Left:
            return "Left";
        case KeyLocation::Right:
            return "Right";
        case KeyLocation::Numpad:
            return "Numpad";
    }
    return "Standard";
}

std::string debug_string(const ModifiersState& m) {
    std::string out;
    auto add = [&](uint32_t flag, const char* name) {
        if (!m.contains(flag)) return;
        if (!out.empty()) out += " | ";
        out += name;
    };
    add(ModifiersState::SHIFT, "SHIFT");
    add(ModifiersState::CONTROL, "CONTROL");
    add(ModifiersState::ALT, "ALT");
    add(ModifiersState::SUPER, "SUPER");
    return "ModifiersState(" + (out.empty() ? std::string("0x0") : out) + ")";
}

}  // namespace kesh::keyboard
