#pragma once
// The view's key handlers: key-downs go to the text input system first and then reach the
// application as KeyboardInput; key-ups likewise; flags changes report the left and right
// modifier keys apart and the modifier set; Command-period arrives as a period key press.

#include "platform/macos/objc/objc_runtime.h"

namespace kesh::platform_impl::platform {

// Adds keyDown:, keyUp:, flagsChanged:, insertTab:, insertBackTab: and cancelOperation: to the
// view class being declared.
void add_keyboard_methods(objc::Class* cls);

}  // namespace kesh::platform_impl::platform
