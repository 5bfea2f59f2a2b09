// The window delegate's side of the system's fullscreen transitions: the window's state follows
// each step, a request that came during a transition is applied when it ends, and a window made
// fullscreen retries an entry that failed.

#include "support/log.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_delegate.h"
#include "windowing/util/async.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::window_delegate";
constexpr std::uint64_t kTitledResizable = 9;
constexpr std::uint64_t kExclusiveOptions = 1034;

struct Traced {
    explicit Traced(std::string_view sel) : sel_(sel) { support::log::trace(kTarget, "Triggered `" + sel_ + "`"); }
    ~Traced() { support::log::trace(kTarget, "Completed `" + sel_ + "`"); }
    std::string sel_;
};

// Only an exclusive fullscreen replaces AppKit's proposal; a borderless one, no fullscreen or a
// window already gone gets the proposed options back unchanged.
std::uint64_t will_use_presentation_options(id self, SEL, id, std::uint64_t proposed) {
    auto window = delegate_state(self).window.lock();
    if (!window) return proposed;
    SharedStateLock state(*window->shared_state, "window_will_use_fullscreen_presentation_options", kTarget);
    if (state->fullscreen && std::holds_alternative<window::Fullscreen::Exclusive>(state->fullscreen->value))
        return kExclusiveOptions;
    return proposed;
}

// Records what the way back needs: restore_state_from_fullscreen later hands `maximized` to
// set_maximized, so it is read before the window fills the screen.
void will_enter(id self, SEL, id) {
    Traced t("windowWillEnterFullscreen:");
    WindowDelegateState& d = delegate_state(self);
    auto window = d.window.lock();
    if (!window) return;
    SharedStateLock state(*window->shared_state, "window_will_enter_fullscreen", kTarget);
    std::uint64_t mask = d.ns_window->styleMask();
    // Both bits must be set: a mask of 15 gives 15 & 9 = 9 and is asked directly, while a mask of
    // 8 gives 8 and takes the detour, after which the window's own mask is put back.
    if ((mask & kTitledResizable) != kTitledResizable) {
        // Only a titled, resizable window answers whether it is zoomed.
        util::set_style_mask_sync(d.ns_window, d.ns_view, kTitledResizable);
        state->maximized = d.ns_window->isZoomed();
        util::set_style_mask_sync(d.ns_window, d.ns_view, mask);
    } else {
        state->maximized = d.ns_window->isZoomed();
    }
    // Entered with the window's own control: borderless on the window's monitor.
    if (!state->fullscreen)
        state->fullscreen =
            window::Fullscreen{window::Fullscreen::Borderless{current_monitor_inner(d.ns_window.get())}};
    // Until end_transition clears this, set_fullscreen stores a request as pending instead of
    // acting on it.
    state->in_fullscreen_transition = true;
}

// Ends a transition: clears the flag and takes what came meanwhile.
std::optional<std::optional<window::Fullscreen>> end_transition(UnownedWindow& window, std::string_view op) {
    SharedStateLock state(*window.shared_state, op, kTarget);
    state->in_fullscreen_transition = false;
    // The outer optional says whether a request came, the inner one what it was: an empty inner
    // value asks to leave fullscreen. The exchange empties the slot, so a request is not applied
    // twice.
    return std::exchange(state->pending_fullscreen, std::nullopt);
}

void did_enter(id self, SEL, id) {
    Traced t("windowDidEnterFullscreen:");
    WindowDelegateState& d = delegate_state(self);
    // Once the space has been entered, a later failed entry restores the window instead of
    // retrying.
    d.initial_fullscreen = false;
    // end_transition has released the state's lock and cleared the flag by the time set_fullscreen
    // runs; with the flag still set, the request would just be stored as pending again.
    if (auto window = d.window.lock())
        if (auto pending = end_transition(*window, "window_did_enter_fullscreen")) window->set_fullscreen(*pending);
    d.emit_resize_event();
    d.emit_move_event();
}

void will_exit(id self, SEL, id) {
    Traced t("windowWillExitFullScreen:");
    auto window = delegate_state(self).window.lock();
    if (!window) return;
    SharedStateLock state(*window->shared_state, "window_will_exit_fullscreen", kTarget);
    state->in_fullscreen_transition = true;
}

void did_exit(id self, SEL, id) {
    Traced t("windowDidExitFullscreen:");
    WindowDelegateState& d = delegate_state(self);
    if (auto window = d.window.lock()) {
        // The restore comes first because it clears the recorded fullscreen. Run after the pending
        // request, it would wipe out the fullscreen that request had just recorded.
        window->restore_state_from_fullscreen();
        if (auto pending = end_transition(*window, "window_did_exit_fullscreen")) window->set_fullscreen(*pending);
    }
    d.emit_resize_event();
    d.emit_move_event();
}

void did_fail_to_enter(id self, SEL, id) {
    Traced t("windowDidFailToEnterFullscreen:");
    WindowDelegateState& d = delegate_state(self);
    auto window = d.window.lock();
    if (window) end_transition(*window, "window_did_fail_to_enter_fullscreen");
    if (d.initial_fullscreen) {
        // A window made fullscreen keeps trying until it gets there.
        d.ns_window->performSelectorAfterDelay("toggleFullScreen:", 0.5);
    } else if (window) {
        // The state may already record the fullscreen that was not reached, so the record is
        // cleared and the style mask and zoom are put back.
        window->restore_state_from_fullscreen();
    }
}

}  // namespace

void add_fullscreen_methods(objc::Class* cls) {
    using namespace objc;
    // The encoding string must match the function's signature: Q@:@Q is an unsigned 64-bit result,
    // then self, the selector, an object and an unsigned 64-bit argument.
    class_addMethod(cls, sel("window:willUseFullScreenPresentationOptions:"), imp(&will_use_presentation_options),
                    "Q@:@Q");
    class_addMethod(cls, sel("windowDidEnterFullScreen:"), imp(&did_enter), "v@:@");
    class_addMethod(cls, sel("windowWillEnterFullScreen:"), imp(&will_enter), "v@:@");
    class_addMethod(cls, sel("windowDidExitFullScreen:"), imp(&did_exit), "v@:@");
    class_addMethod(cls, sel("windowWillExitFullScreen:"), imp(&will_exit), "v@:@");
    class_addMethod(cls, sel("windowDidFailToEnterFullScreen:"), imp(&did_fail_to_enter), "v@:@");
}

}  // namespace kesh::platform_impl::platform
