#pragma once
// The content view's pointer side: buttons, motion, enter and leave, the wheel and pressure, and
// the cursor rectangle that shows the window's cursor.

#include "platform/macos/objc/objc_runtime.h"

namespace kesh::platform_impl::platform {

// Adds resetCursorRects to the view class being declared.
void add_cursor_methods(objc::Class* cls);
// Adds the button, motion, enter and leave, wheel and pressure methods, in their fixed order.
void add_pointer_methods(objc::Class* cls);

}  // namespace kesh::platform_impl::platform
