#pragma once
// The view as a text input client: the input context sets and clears the text being composed
// (the marked text), inserts finished text, which reaches the application as ReceivedImeText, and
// asks where the text is.

#include <string>
#include <string_view>

#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace kesh::platform_impl::platform {

// Adds the NSTextInputClient methods to the view class being declared.
void add_text_input_methods(objc::Class* cls);

// The view's marked text; replacing it releases the old one.
macos::NSMutableAttributedString* marked_text(objc::id view);
void replace_marked_text(objc::id view, objc::Strong<macos::NSMutableAttributedString> text);

// The text without the private-use characters that AppKit uses for function keys.
std::string without_function_key_characters(std::string_view text);

}  // namespace kesh::platform_impl::platform
