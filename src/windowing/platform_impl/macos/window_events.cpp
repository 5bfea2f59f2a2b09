/*
 * Wraps a window's events for the application state: ordinary ones join its queue, while an
 * immediate redraw request goes straight to the handler and bypasses that queue.
 */
#include "windowing/platform_impl/macos/window_events.h"

#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/view_redraw.h"

namespace kesh::platform_impl::platform {

void queue_window_event(window::WindowId id, event::WindowEventKind kind) {
    AppState::queue_event(StaticEvent{InternalEvent(event::WindowEvent{id, std::move(kind)})});
}

void deliver_redraw_now(window::WindowId id) {
    HANDLER().handle_nonuser_event(StaticEvent{InternalEvent(event::RedrawRequested{id})});
}

}  // namespace kesh::platform_impl::platform
