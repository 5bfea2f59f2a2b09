#pragma once
// The text input system: a responder's interpretKeyEvents: hands key-downs to its view's input
// context, which lets the current input source work on them and calls the client's
// NSTextInputClient methods. A keyboard layout inserts what a key types, showing a pending dead
// key as marked text until the next key combines with it; the composing input method collects
// typed characters as marked text, commits them with Return, Enter or Space, cancels them with
// Escape and edits them with Delete. Keys that are commands (Return, Tab, Delete, Escape, the
// arrows, ...) go to the client's doCommandBySelector:.

#include <optional>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// The client's methods are sent with these arguments: setMarkedText:selectedRange:replacementRange:
// (id string, NSRange, NSRange), insertText:replacementRange: (id string, NSRange),
// firstRectForCharacterRange:actualRange: (NSRange, NSRange*) answering an NSRect,
// doCommandBySelector: (SEL) and unmarkText. interpretKeyEvents: takes a const NSArray<NSEvent>*.

namespace detail {
// interpretKeyEvents: on NSResponder, inputContext on NSView, handleEvent: and
// discardMarkedText on NSTextInputContext.
void register_text_input_methods();
}  // namespace detail

}  // namespace macos
