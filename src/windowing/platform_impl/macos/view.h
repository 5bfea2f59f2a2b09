#pragma once
// The content view of every window, of the run-time class KeshView, with its state: the window it
// reports for (weakly held), the cursor state it shares with the window object, and the input
// state the keyboard and text-input handlers keep.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/objc/objc_runtime.h"
#include "windowing/dpi.h"
#include "windowing/keyboard.h"

namespace kesh::platform_impl::platform {

// The cursor a view shows: none of its own (Default), a public or private class method of
// NSCursor, or one of the system's cursor resources.
struct Cursor {
    enum class Kind : std::uint8_t { Default = 0, Public = 1, Private = 2, Resource = 3 };
    Kind kind = Kind::Default;
    std::string_view name;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

struct CursorState {
    Cursor cursor;
    bool visible = true;
};

struct CursorStateCell {
    std::mutex mutex;
    CursorState state;
};

struct ViewState {
    objc::WeakRef window;  // the view's NSWindow
    std::shared_ptr<CursorStateCell> cursor_state;
    keyboard::ModifiersState modifiers;
    std::unordered_set<keyboard::KeyCode> held_modifier_keys;
    std::optional<macos::NSTrackingRectTag> tracking_rect;
    std::optional<dpi::PointPosition> traffic_light_inset;
    std::uint8_t ime_phase = 0;
    bool ime_touched_by_key = false;
    bool text_inserted_since_key_down = false;
};

// The class KeshView, declared once per process.
objc::Class* view_class();

// A new content view for the window with a new cursor state, of which the window object keeps a
// weak reference; nullptr when the view cannot be made.
struct NewView {
    objc::Strong<macos::NSView> view;
    std::weak_ptr<CursorStateCell> cursor_state;
};
NewView new_view(macos::NSWindow* ns_window);

// The view's state, reached through its keshState ivar.
ViewState& view_state(objc::id view);

}  // namespace kesh::platform_impl::platform
