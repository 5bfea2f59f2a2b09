#pragma once
// Carbon's keyboard input sources and CoreServices' key translation. Input sources are keyboard
// layouts (US, German) and one composing input method that types on the US layout; one of them
// is current. A layout's data is reached as CFData through kTISPropertyUnicodeKeyLayoutData and
// translated with UCKeyTranslate, dead keys included.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/foundation/foundation_string.h"

namespace macos {

using OSStatus = std::int32_t;
using OptionBits = std::uint32_t;
using UniCharCount = unsigned long;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus kUCOutputBufferTooSmall = -25340;

// Key actions and options of UCKeyTranslate.
inline constexpr std::uint16_t kUCKeyActionDown = 0;
inline constexpr std::uint16_t kUCKeyActionUp = 1;
inline constexpr std::uint16_t kUCKeyActionAutoKey = 2;
inline constexpr std::uint16_t kUCKeyActionDisplay = 3;
inline constexpr OptionBits kUCKeyTranslateNoDeadKeysMask = 1;

// Modifier key state of UCKeyTranslate: the Carbon modifier bits shifted right by 8.
inline constexpr std::uint32_t kUCCommandKeyState = 0x01;
inline constexpr std::uint32_t kUCShiftKeyState = 0x02;
inline constexpr std::uint32_t kUCAlphaLockState = 0x04;
inline constexpr std::uint32_t kUCOptionKeyState = 0x08;
inline constexpr std::uint32_t kUCControlKeyState = 0x10;
// The same state for an NSEvent's modifier flags.
std::uint32_t uc_modifier_state(NSUInteger modifier_flags);

// The layout data a layout's CFData holds (opaque).
struct UCKeyboardLayout;

class CFData : public CFObject {
public:
    explicit CFData(const UCKeyboardLayout* layout) : layout_(layout) {}
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(layout_); }

private:
    const UCKeyboardLayout* layout_;
};
using CFDataRef = const CFData*;
const std::uint8_t* CFDataGetBytePtr(CFDataRef data);

class TISInputSource;
using TISInputSourceRef = const TISInputSource*;
using CFStringRef = const char*;
extern const CFStringRef kTISPropertyUnicodeKeyLayoutData;
extern const CFStringRef kTISPropertyInputSourceID;

// The ids of the input sources there are.
inline constexpr std::string_view kInputSourceUS = "com.apple.keylayout.US";
inline constexpr std::string_view kInputSourceGerman = "com.apple.keylayout.German";
inline constexpr std::string_view kInputSourceComposing = "pellory.inputmethod.Composing";

// The current keyboard layout (for an input method, the layout it types on); +1, CFRelease it.
// Null when there is no keyboard layout at all.
TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource();
// The current input source, layout or input method; +1.
TISInputSourceRef TISCopyCurrentKeyboardInputSource();
// The input source with that id, or null; +1.
TISInputSourceRef TISCopyInputSourceWithID(std::string_view id);
// Makes the source current; paramErr for null.
OSStatus TISSelectInputSource(TISInputSourceRef source);
// kTISPropertyUnicodeKeyLayoutData gives a CFDataRef (null for an input method's own source),
// kTISPropertyInputSourceID a NUL-terminated id; not retained.
const void* TISGetInputSourceProperty(TISInputSourceRef source, CFStringRef key);
// True for a composing input method rather than a plain keyboard layout.
bool TISInputSourceIsInputMethod(TISInputSourceRef source);
void CFRelease(TISInputSourceRef source);

// The physical keyboard's type.
std::uint8_t LMGetKbdType();

// Translates a key code under the layout and modifier state into UTF-16 units. A dead key sets
// *dead_key_state and gives no units unless the action is display or dead keys are off; the next
// key combines with it.
OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, std::uint16_t virtual_key_code, std::uint16_t key_action,
                        std::uint32_t modifier_key_state, std::uint32_t keyboard_type, OptionBits options,
                        std::uint32_t* dead_key_state, UniCharCount max_length, UniCharCount* actual_length,
                        UniChar* unicode_string);

namespace internal {
// Back to the US layout with the default keyboard type and no layout failure.
void reset_keyboard();
}  // namespace internal

}  // namespace macos
