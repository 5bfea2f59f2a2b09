#pragma once
// Hands a window's RedrawRequested to the application at once, as drawing does.

#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {

void deliver_redraw_now(window::WindowId id);

}  // namespace kesh::platform_impl::platform
