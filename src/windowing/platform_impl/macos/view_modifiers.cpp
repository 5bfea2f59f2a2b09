#include "windowing/platform_impl/macos/view_modifiers.h"

#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {

keyboard::ModifiersState event_mods(const macos::NSEvent& event) {
    using M = keyboard::ModifiersState;
    std::uint32_t bits = 0;
    if (event.modifierFlags & macos::NSEventModifierFlagShift) bits |= M::SHIFT;
    if (event.modifierFlags & macos::NSEventModifierFlagControl) bits |= M::CONTROL;
    if (event.modifierFlags & macos::NSEventModifierFlagOption) bits |= M::ALT;
    if (event.modifierFlags & macos::NSEventModifierFlagCommand) bits |= M::SUPER;
    return M{bits};
}

void update_potentially_stale_modifiers(ViewState& state, const macos::NSEvent& event) {
    keyboard::ModifiersState mods = event_mods(event);
    if (mods.bits == state.modifiers) return;
    state.modifiers = mods.bits;
    auto window = objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(state.window.load_retained()));
    if (!window) return;  // the window is gone: nobody to report to
    queue_window_event(window_id_of(window.get()), event::window_event::ModifiersChanged{mods});
}

}  // namespace kesh::platform_impl::platform
