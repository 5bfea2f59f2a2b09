#pragma once
// Controls of the keyboard: input-source failures, the keyboard type.
// The stand-in's own controls; tests reach them through testing_keyboard.h.

#include <cstdint>
#include <string_view>
#include "platform/macos/appkit/ns_event.h"

namespace macos::internal {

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

}  // namespace macos::internal
