// Fullscreen of the window object: the system's fullscreen space (borderless, or exclusive with
// the display captured and switched to a video mode) and simple fullscreen.

#include <set>

#include "platform/macos/appkit/application.h"
#include "platform/macos/core_graphics/display_capture.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/util/async.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr std::string_view kAsyncTarget = "kesh::platform_impl::platform::util::r#async";
constexpr std::string_view kTarget = "kesh::platform_impl::platform::window";

constexpr std::uint64_t kTitledResizable = 9;
constexpr std::uint64_t kExclusiveOptions = 1034;
constexpr std::uint64_t kBorderlessOptions = 1029;
constexpr std::uint64_t kSimpleOptions = 5;
constexpr std::uint64_t kWithoutTitled = 0xF1DE;
constexpr std::uint64_t kWithoutMiniaturizable = 0xF1DB;
constexpr std::uint64_t kWithoutResizable = 0xF1D7;

using window::Fullscreen;

const Fullscreen::Exclusive* exclusive(const std::optional<Fullscreen>& f) {
    return f ? std::get_if<Fullscreen::Exclusive>(&f->value) : nullptr;
}
const Fullscreen::Borderless* borderless(const std::optional<Fullscreen>& f) {
    return f ? std::get_if<Fullscreen::Borderless>(&f->value) : nullptr;
}

bool same(const std::optional<Fullscreen>& a, const std::optional<Fullscreen>& b) {
    if (!a || !b) return !a && !b;
    if (auto* ea = exclusive(a)) {
        auto* eb = exclusive(b);
        return eb && ea->video_mode == eb->video_mode;
    }
    auto* bb = borderless(b);
    return bb && borderless(a)->monitor == bb->monitor;
}

macos::NSApplication* app() { return macos::NSApplication::sharedApplication(); }

// Whether a toggle posted earlier has been overtaken by a later request of the same turn: the
// window, settled in or out of its fullscreen space, already is where the window's state now
// wants it (Exclusive, none, Exclusive again leaves it in its space; a toggle would take it out
// and lose the last request). A window that stays in its space takes the presentation options
// and the level that its fullscreen now enters with, as leaving and entering again would give
// it: an exclusive level set by a switch from borderless earlier in the turn does not outlive
// the overtaken toggles. During a transition the toggle is left to AppKit.
bool toggle_superseded(macos::NSWindow& window, const std::weak_ptr<SharedStateCell>& shared) {
    auto cell = shared.lock();
    if (!cell) return false;
    SharedStateLock state(*cell, "toggle_full_screen_callback", kAsyncTarget);
    const bool in_space = (window.styleMask() & macos::NSWindowStyleMaskFullScreen) != 0;
    if (state->in_fullscreen_transition || state->fullscreen.has_value() != in_space) return false;
    if (in_space) {
        app()->setPresentationOptions(exclusive(state->fullscreen) ? kExclusiveOptions : kBorderlessOptions);
        window.setLevel(kLevelNormal);
    }
    return true;
}

// Posts the toggle of the system's fullscreen space. Entering from a window without a title bar
// or resize bit first gives it both, remembering the mask it had.
void toggle_full_screen_async(objc::Strong<macos::NSWindow> window, objc::Strong<macos::NSView> view,
                              bool entering_from_windowed, std::weak_ptr<SharedStateCell> shared) {
    util::run_on_main_async([window, view, entering_from_windowed, shared] {
        if (toggle_superseded(*window, shared)) return;
        if (entering_from_windowed) {
            std::uint64_t mask = window->styleMask();
            if ((mask & kTitledResizable) != kTitledResizable) {
                window->setStyleMask(kTitledResizable);
                window->makeFirstResponder(view);
                if (auto cell = shared.lock()) {
                    SharedStateLock state(*cell, "toggle_full_screen_callback", kAsyncTarget);
                    state->saved_style_mask = mask;
                }
            }
        }
        window->setLevel(kLevelNormal);
        window->toggleFullScreen(nullptr);
    });
}

// The displays that this process holds captured. A capture belongs to the process, not to a
// window, and capturing a held display again holds it once, so several restores posted in one
// turn give a display back once: the first that runs. Used on the main thread only.
std::set<macos::CGDirectDisplayID>& held_displays() {
    static std::set<macos::CGDirectDisplayID> held;
    return held;
}

macos::CGError capture_display(macos::CGDirectDisplayID display) {
    macos::CGError e = macos::CGDisplayCapture(display);
    if (e == macos::kCGErrorSuccess) held_displays().insert(display);
    return e;
}

void release_display(macos::CGDirectDisplayID display) {
    held_displays().erase(display);
    if (macos::CGError e = macos::CGDisplayRelease(display); e != macos::kCGErrorSuccess)
        support::log::error(kTarget, "failed to release the display: error " + std::to_string(e));
}

// Gives a captured display back its mode and releases it, unless a later exclusive request of the
// same turn has taken that display again (then the display stays as that request left it) or an
// earlier restore has given it back already. Restoring gives every display the user's mode, so
// an exclusive mode the window holds on another display is switched again.
void restore_display_mode_async(macos::CGDirectDisplayID display, std::weak_ptr<SharedStateCell> shared) {
    util::run_on_main_async([display, shared] {
        std::optional<platform::VideoMode> held;
        if (auto cell = shared.lock()) {
            SharedStateLock state(*cell, "restore_display_mode_async", kAsyncTarget);
            if (auto* ex = exclusive(state->fullscreen)) held = ex->video_mode;
        }
        if (held && held->monitor().display_id() == display) return;
        if (!held_displays().contains(display)) return;
        macos::CGRestorePermanentDisplayConfiguration();
        release_display(display);
        if (held) macos::CGDisplaySetDisplayMode(held->monitor().display_id(), held->native_mode(), nullptr);
    });
}

// Captures the mode's display and switches it to the mode behind a fade to black. `held` is the
// display an earlier exclusive fullscreen of the window holds, if any. False when the display
// cannot be captured or switched: then every display is held and switched as it was before.
// On success a held display that is not the new one is given back its mode and released, so
// that moving to another display leaves none captured behind.
bool switch_display_mode(const platform::VideoMode& mode, std::optional<macos::CGDirectDisplayID> held) {
    macos::CGDirectDisplayID display = mode.monitor().display_id();
    macos::CGDisplayFadeReservationToken token = macos::kCGDisplayFadeReservationInvalidToken;
    bool faded = macos::CGAcquireDisplayFadeReservation(5.0f, &token) == macos::kCGErrorSuccess;
    if (faded)
        macos::CGDisplayFade(token, 0.3f, macos::kCGDisplayBlendNormal, macos::kCGDisplayBlendSolidColor, 0, 0, 0,
                             true);
    auto fade_back = [&] {
        if (!faded) return;
        macos::CGDisplayFade(token, 0.6f, macos::kCGDisplayBlendSolidColor, macos::kCGDisplayBlendNormal, 0, 0, 0,
                             false);
        macos::CGReleaseDisplayFadeReservation(token);
    };
    if (macos::CGError e = capture_display(display); e != macos::kCGErrorSuccess) {
        support::log::error(kTarget, "failed to capture the display: error " + std::to_string(e));
        fade_back();
        return false;
    }
    auto set_mode = [&] {
        if (macos::CGDisplaySetDisplayMode(display, mode.native_mode(), nullptr) == macos::kCGErrorSuccess) return true;
        support::log::error(kTarget, "failed to set video mode");
        return false;
    };
    if (!set_mode()) {
        // A display the window already held stays captured for the fullscreen it is still in.
        if (held != display) release_display(display);
        fade_back();
        return false;
    }
    if (held && *held != display) {
        // Giving the old display back its mode gives every display the user's mode, so the new
        // one is switched again.
        macos::CGRestorePermanentDisplayConfiguration();
        release_display(*held);
        set_mode();
    }
    fade_back();
    return true;
}

}  // namespace

std::optional<Fullscreen> UnownedWindow::fullscreen() const {
    std::lock_guard lock(shared_state->mutex);
    return shared_state->state.fullscreen;
}

void UnownedWindow::set_fullscreen(std::optional<Fullscreen> request) {
    std::optional<Fullscreen> old;
    {
        SharedStateLock state(*shared_state, "set_fullscreen");
        if (state->simple_fullscreen) return;
        if (state->in_fullscreen_transition) {
            state->pending_fullscreen = request;
            return;
        }
        old = state->fullscreen;
        if (same(request, old)) return;
    }

    if (request) {
        std::optional<MonitorHandle> target;
        if (auto* b = borderless(request))
            target = b->monitor ? b->monitor : current_monitor_inner(ns_window.get());
        else
            target = exclusive(request)->video_mode.monitor();
        if (!target) return;  // the window is on no monitor
        auto screen = target->ns_screen();
        if (!screen) return;  // the monitor went away a moment ago: nothing to go fullscreen on
        auto current = ns_window->screen();
        if (!current || current->display_id() != screen->display_id()) {
            macos::NSRect f = screen->frame();
            util::set_frame_top_left_point_async(ns_window, macos::NSPoint{f.origin.x, f.origin.y + f.size.height});
        }
    }

    if (auto* ex = exclusive(request)) {
        if (borderless(old)) {
            SharedStateLock state(*shared_state, "set_fullscreen");
            state->saved_presentation_options = app()->presentationOptions();
        }
        std::optional<macos::CGDirectDisplayID> held;
        if (auto* old_ex = exclusive(old)) held = old_ex->video_mode.monitor().display_id();
        if (!switch_display_mode(ex->video_mode, held)) return;
    }

    SharedStateLock state(*shared_state, "set_fullscreen");
    state->fullscreen = request;
    std::weak_ptr<SharedStateCell> weak = shared_state;
    if (!old) {
        toggle_full_screen_async(ns_window, ns_view, true, weak);
    } else if (!request) {
        if (auto* ex = exclusive(old)) restore_display_mode_async(ex->video_mode.monitor().display_id(), weak);
        toggle_full_screen_async(ns_window, ns_view, false, weak);
    } else if (borderless(old) && exclusive(request)) {
        state->saved_presentation_options = app()->presentationOptions();
        app()->setPresentationOptions(kExclusiveOptions);
        ns_window->setLevel(macos::CGShieldingWindowLevel() + 1);
    } else if (exclusive(old) && borderless(request)) {
        app()->setPresentationOptions(state->saved_presentation_options.value_or(kBorderlessOptions));
        restore_display_mode_async(exclusive(old)->video_mode.monitor().display_id(), weak);
        ns_window->setLevel(kLevelNormal);
    }
}

void UnownedWindow::restore_state_from_fullscreen() {
    std::uint64_t mask;
    bool maximized, resizable;
    {
        SharedStateLock state(*shared_state, "restore_state_from_fullscreen");
        state->fullscreen.reset();
        maximized = state->maximized;
        mask = state->saved_style_mask ? *state->saved_style_mask : ns_window->styleMask();
        state->saved_style_mask.reset();
        resizable = state->resizable;
    }
    set_style_mask_async(resizable ? (mask | macos::NSWindowStyleMaskResizable) : (mask & kWithoutResizable));
    set_maximized(maximized);
}

void UnownedWindow::set_simple_fullscreen(bool on) {
    std::lock_guard lock(shared_state->mutex);
    WindowSharedState& state = shared_state->state;
    if (state.fullscreen || on == state.simple_fullscreen) return;
    macos::NSWindow* w = ns_window.get();
    auto mask_and = [&](std::uint64_t keep) {
        w->setStyleMask(w->styleMask() & keep);
        w->makeFirstResponder(ns_view);
    };
    if (on) {
        // The whole frame is kept, title bar included, so that leaving gives the window back its
        // size instead of its content's.
        state.standard_frame = w->frame();
        state.saved_style_mask = w->styleMask();
        state.saved_presentation_options = app()->presentationOptions();
        state.simple_fullscreen = true;
        app()->setPresentationOptions(kSimpleOptions);
        mask_and(kWithoutTitled);
        if (auto screen = w->screen()) w->setFrame(screen->frame(), true);
        mask_and(kWithoutMiniaturizable);
        mask_and(kWithoutResizable);
        w->setMovable(false);
        return;
    }
    std::uint64_t mask = state.saved_style_mask ? *state.saved_style_mask : w->styleMask();
    state.saved_style_mask.reset();
    set_style_mask_async(state.resizable ? (mask | macos::NSWindowStyleMaskResizable) : (mask & kWithoutResizable));
    state.simple_fullscreen = false;
    if (state.saved_presentation_options) app()->setPresentationOptions(*state.saved_presentation_options);
    w->setFrame(state.standard_frame.value_or(macos::NSMakeRect(50, 50, 800, 600)), true);
    w->setMovable(true);
}

}  // namespace kesh::platform_impl::platform
