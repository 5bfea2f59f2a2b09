#pragma once
// Test hooks for the cursor. Production code never includes this header.

namespace macos::testing {

// How many more hide than unhide calls NSCursor has had (never below zero).
int cursor_hide_count();
// Back to a shown cursor.
void reset_cursor();

}  // namespace macos::testing
