#pragma once
// Test hooks of the keyboard input sources. Production code never includes this header.

#include <cstdint>

namespace macos::testing {

// Makes the keyboard-layout calls fail the way a broken input source would.
enum class LayoutFailure : std::uint8_t {
    None,
    NoLayoutSource,  // TISCopyCurrentKeyboardLayoutInputSource answers null
    NoLayoutData,    // TISGetInputSourceProperty answers null for the layout data
    TranslateError,  // UCKeyTranslate answers a non-zero status
};
void set_layout_failure(LayoutFailure failure);
// The keyboard type LMGetKbdType answers.
void set_keyboard_type(std::uint8_t type);

}  // namespace macos::testing
