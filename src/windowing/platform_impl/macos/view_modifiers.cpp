#include "windowing/platform_impl/macos/view_modifiers.h"

#include "windowing/platform_impl/macos/event.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {

std::optional<window::WindowId> view_window_id(ViewState& state) {
    auto window = objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(state.window.load_retained()));
    if (!window) return std::nullopt;
    return window_id_of(window.get());
}

void update_potentially_stale_modifiers(ViewState& state, const macos::NSEvent& event) {
    keyboard::ModifiersState modifiers = event_mods(event.modifierFlags);
    if (modifiers == state.modifiers) return;
    state.modifiers = modifiers;
    if (auto id = view_window_id(state)) queue_window_event(*id, event::window_event::ModifiersChanged{modifiers});
}

}  // namespace kesh::platform_impl::platform
