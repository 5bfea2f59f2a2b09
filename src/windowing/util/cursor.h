#pragma once
// The cursors a content view shows: which Cursor each icon stands for, and loading a Cursor as an
// NSCursor (a class method of NSCursor, one of the system's cursor resources, or none).

#include "platform/macos/appkit/cursor.h"
#include "windowing/cursor_icon.h"
#include "windowing/platform_impl/macos/view.h"

namespace kesh::platform_impl::platform {

Cursor cursor_for_icon(window::CursorIcon icon);

// The NSCursor of a Cursor (+0: system cursors live for the process), or a new one made from the
// cursor resources; none for Default.
objc::Strong<macos::NSCursor> load_cursor(const Cursor& cursor);
// A cursor made from the files of the system's cursor resource of that name.
objc::Strong<macos::NSCursor> load_webkit_cursor(std::string_view name);
// A fully transparent 16 × 16 cursor, made once per thread.
macos::NSCursor* invisible_cursor();

}  // namespace kesh::platform_impl::platform
