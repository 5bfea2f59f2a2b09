#pragma once
// The modifier keys an event says are down, and the refresh the mouse, scroll and key handlers run
// before they build their events: a changed set is stored in the view and reported.

#include "platform/macos/ns_event.h"
#include "windowing/keyboard.h"
#include "windowing/platform_impl/macos/view.h"

namespace kesh::platform_impl::platform {

// Shift, Control, Option and Command of an event's modifierFlags; no other flag counts.
keyboard::ModifiersState event_mods(const macos::NSEvent& event);

// Stores the event's modifiers in the view's state and queues ModifiersChanged for the window
// when they differ from what the view last reported.
void update_potentially_stale_modifiers(ViewState& state, const macos::NSEvent& event);

}  // namespace kesh::platform_impl::platform
