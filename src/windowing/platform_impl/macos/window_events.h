#pragma once
// Queues a window event for the end of the current iteration (main thread only).

#include "windowing/event.h"
#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {

void queue_window_event(window::WindowId id, event::WindowEventKind event);

}  // namespace kesh::platform_impl::platform
