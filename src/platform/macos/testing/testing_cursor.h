#pragma once
// Test hooks for the cursor. Production code never includes this header.

#include "platform/macos/desktop/cursor_control.h"

namespace macos::testing {

using internal::cursor_hide_count;
using internal::reset_cursor;

}  // namespace macos::testing
