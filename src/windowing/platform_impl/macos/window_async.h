#pragma once
// The window steps that must run on the main thread, each in one of two ways:
// inline or wait (at once on the main thread; from another thread, submitted synchronously to
// the main queue while the caller waits) or deferred (always submitted asynchronously to the
// main queue, also from the main thread, and run in submission order in a later turn). A
// deferred step keeps the window alive until it has run.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/macos/display_geometry.h"
#include "platform/macos/view.h"
#include "platform/macos/window.h"
#include "windowing/dpi.h"

namespace kesh::platform_impl::platform {

struct SharedStateCell;

bool is_main_thread();

void set_style_mask_sync(macos::NSWindow* window, macos::NSView* view, std::uint64_t mask);
void set_style_mask_async(macos::NSWindow* window, macos::NSView* view, std::uint64_t mask);
void set_content_size_async(macos::NSWindow* window, dpi::PointSize size);
void set_frame_top_left_point_async(macos::NSWindow* window, macos::NSPoint point);
void set_level_async(macos::NSWindow* window, macos::NSWindowLevel level);
void set_ignore_mouse_events(macos::NSWindow* window, bool ignore);
void set_maximized_async(macos::NSWindow* window, bool is_zoomed, bool maximized,
                         std::weak_ptr<SharedStateCell> shared_state);
void set_title_async(macos::NSWindow* window, std::string title);
void set_focus(macos::NSWindow* window);
void close_sync(macos::NSWindow* window);

}  // namespace kesh::platform_impl::platform
