#pragma once
// The key vocabulary: physical key codes, the platform's raw codes, logical keys and key
// locations. Plain values; the only text a key holds is an interned string that lives until
// the process ends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "windowing/keyboard_names.h"

namespace kesh::keyboard {

// A raw key code without a name, tagged by the platform that produced it.
struct NativeKeyCode {
    enum class Platform : uint8_t { Unidentified, Windows, MacOS, Gtk, Android };
    Platform platform = Platform::Unidentified;
    uint32_t code = 0;  // 16 bits for Windows, MacOS and Gtk; 32 bits for Android

    static constexpr NativeKeyCode unidentified() { return {}; }
    static constexpr NativeKeyCode windows(uint16_t c) { return {Platform::Windows, c}; }
    static constexpr NativeKeyCode macos(uint16_t c) { return {Platform::MacOS, c}; }
    static constexpr NativeKeyCode gtk(uint16_t c) { return {Platform::Gtk, c}; }
    static constexpr NativeKeyCode android(uint32_t c) { return {Platform::Android, c}; }

    friend constexpr bool operator==(const NativeKeyCode&, const NativeKeyCode&) = default;
};

// The members of KeyCode: Unidentified (with a NativeKeyCode) first, then the named keys.
enum class KeyCodeKind : uint8_t {
    Unidentified,
#define KESH_X(name) name,
    KESH_KEY_CODE_NAMES(KESH_X)
#undef KESH_X
};

// A physical key, independent of the keyboard layout.
class KeyCode {
public:
    constexpr KeyCode(KeyCodeKind kind) : kind_(kind) {}  // NOLINT: a named key converts implicitly
    static constexpr KeyCode unidentified(NativeKeyCode native) {
        KeyCode k(KeyCodeKind::Unidentified);
        k.native_ = native;
        return k;
    }

    // The physical key of a macOS virtual key code; codes without a name give Unidentified.
    static KeyCode from_scancode(uint16_t scancode);

    constexpr KeyCodeKind kind() const { return kind_; }
    // Meaningful only for Unidentified.
    constexpr NativeKeyCode native() const { return native_; }

    friend constexpr bool operator==(const KeyCode& a, const KeyCode& b) {
        return a.kind_ == b.kind_ && (a.kind_ != KeyCodeKind::Unidentified || a.native_ == b.native_);
    }

private:
    KeyCodeKind kind_;
    NativeKeyCode native_{};
};

// The named logical keys, in declaration order.
enum class NamedKey : uint16_t {
#define KESH_X(name) name,
    KESH_NAMED_KEY_NAMES(KESH_X)
#undef KESH_X
};

// A logical key: what the key means under the current layout and modifiers.
namespace key {
struct Character {
    std::string_view text;  // interned: lives until the process ends
    friend bool operator==(const Character&, const Character&) = default;
};
struct Unidentified {
    NativeKeyCode native;
    friend bool operator==(const Unidentified&, const Unidentified&) = default;
};
struct Dead {
    std::optional<char32_t> character;
    friend bool operator==(const Dead&, const Dead&) = default;
};
}  // namespace key

using Key = std::variant<key::Character, key::Unidentified, key::Dead, NamedKey>;

enum class KeyLocation : uint8_t { Standard = 0, Left = 1, Right = 2, Numpad = 3 };

// Modifier keys held: SHIFT 0x4, CONTROL 0x20, ALT 0x100 (Option), SUPER 0x800 (Command).
struct ModifiersState {
    static constexpr uint32_t SHIFT = 0x4;
    static constexpr uint32_t CONTROL = 0x20;
    static constexpr uint32_t ALT = 0x100;
    static constexpr uint32_t SUPER = 0x800;

    uint32_t bits = 0;

    constexpr bool empty() const { return bits == 0; }
    constexpr bool contains(uint32_t flags) const { return (bits & flags) == flags; }
    constexpr bool shift_key() const { return contains(SHIFT); }
    constexpr bool control_key() const { return contains(CONTROL); }
    constexpr bool alt_key() const { return contains(ALT); }
    constexpr bool super_key() const { return contains(SUPER); }
    friend constexpr bool operator==(const ModifiersState&, const ModifiersState&) = default;
};

// Diagnostic text forms.
std::string_view key_code_name(KeyCodeKind kind);
std::string_view named_key_name(NamedKey key);
std::string debug_string(const NativeKeyCode& code);
std::string debug_string(const KeyCode& code);
std::string debug_string(const Key& key);
std::string debug_string(KeyLocation location);
std::string debug_string(const ModifiersState& modifiers);

}  // namespace kesh::keyboard

template <>
struct std::hash<kesh::keyboard::KeyCode> {
    size_t operator()(const kesh::keyboard::KeyCode& k) const noexcept {
        size_t h = static_cast<size_t>(k.kind());
        if (k.kind() == kesh::keyboard::KeyCodeKind::Unidentified) {
            h = h * 31 + static_cast<size_t>(k.native().platform);
            h = h * 1000003 + k.native().code;
        }
        return h;
    }
};
