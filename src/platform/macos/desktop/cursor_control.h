#pragma once
// Controls for the cursor. The stand-in's own controls; tests reach them through
// testing_cursor.h.

namespace macos::internal {

// How many more hide than unhide calls NSCursor has had (never below zero).
int cursor_hide_count();
// Back to a shown cursor.
void reset_cursor();

}  // namespace macos::internal
