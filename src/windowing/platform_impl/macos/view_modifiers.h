#pragma once
// The modifier refresh that the view's input handlers run before they build their events.

#include <optional>

#include "platform/macos/appkit/ns_event.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {

// The id of the view's window; none when the window is gone.
std::optional<window::WindowId> view_window_id(ViewState& state);

// Stores the modifiers of the event's flags and queues ModifiersChanged when they differ from the
// ones last reported.
void update_potentially_stale_modifiers(ViewState& state, const macos::NSEvent& event);

}  // namespace kesh::platform_impl::platform
