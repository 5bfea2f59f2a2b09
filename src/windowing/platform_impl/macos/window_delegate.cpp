#include "windowing/platform_impl/macos/window_delegate.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/invocation.h"
#include "platform/macos/foundation/notification_center.h"
#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;
namespace we = event::window_event;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::window_delegate";

objc::Class* g_delegate_class = nullptr;

WindowDelegateState& state_of(id self) { return delegate_state(self); }

// Writes "Triggered `sel`" on entry and "Completed `sel`" on return.
struct Traced {
    explicit Traced(std::string_view sel) : sel_(sel) { support::log::trace(kTarget, "Triggered `" + sel_ + "`"); }
    ~Traced() { support::log::trace(kTarget, "Completed `" + sel_ + "`"); }
    std::string sel_;
};

void dealloc(id self, SEL s) {
    // Neither centre may keep sending to a delegate that is gone.
    macos::NSDistributedNotificationCenter::defaultCenter().removeObserver(self);
    auto* state = objc::ivar_get<WindowDelegateState*>(self, "keshState");
    // A window that outlives its delegate must not keep pointing at it.
    if (state && state->ns_window && state->ns_window->delegate() == self) state->ns_window->setDelegate(nullptr);
    delete state;
    objc::ivar_set<WindowDelegateState*>(self, "keshState", nullptr);
    objc::send_super<void>(self, g_delegate_class, s);
}

id init_with_kesh(id self, SEL, WindowDelegateState* state) {
    id obj = objc::send_super<id>(self, g_delegate_class, objc::sel("init"));
    if (!obj) return nullptr;
    objc::ivar_set<WindowDelegateState*>(obj, "keshState", state);
    state->ns_window->setDelegate(obj);
    macos::NSDistributedNotificationCenter::defaultCenter().addObserver(
        obj, objc::sel("effectiveAppearanceDidChange:"), macos::AppleInterfaceThemeChangedNotification, nullptr);
    return obj;
}

void mark_is_checking_zoomed_in(id self, SEL) { state_of(self).is_checking_zoomed_in = true; }
void clear_is_checking_zoomed_in(id self, SEL) { state_of(self).is_checking_zoomed_in = false; }

objc::BOOL window_should_close(id self, SEL, id) {
    Traced t("windowShouldClose:");
    queue_window_event(state_of(self).window_id(), we::CloseRequested{});
    return objc::NO;
}

void window_will_close(id self, SEL, id) {
    Traced t("windowWillClose:");
    WindowDelegateState& state = state_of(self);
    state.ns_window->setDelegate(nullptr);
    queue_window_event(state.window_id(), we::Destroyed{});
}

void window_did_resize(id self, SEL, id) {
    Traced t("windowDidResize:");
    WindowDelegateState& state = state_of(self);
    if (state.is_checking_zoomed_in) return;
    state.emit_resize_event();
    state.emit_move_event();
}

void window_did_move(id self, SEL, id) {
    Traced t("windowDidMove:");
    state_of(self).emit_move_event();
}

void window_did_change_backing_properties(id self, SEL, id) {
    Traced t("windowDidChangeBackingProperties:");
    state_of(self).emit_static_scale_factor_changed_event();
}

void window_did_become_key(id self, SEL, id) {
    Traced t("windowDidBecomeKey:");
    queue_window_event(state_of(self).window_id(), we::Focused{true});
}

void window_did_resign_key(id self, SEL, id) {
    Traced t("windowDidResignKey:");
    WindowDelegateState& state = state_of(self);
    ViewState& view = view_state(state.ns_view.get());
    if (view.modifiers != keyboard::ModifiersState{}) {
        view.modifiers = keyboard::ModifiersState{};
        queue_window_event(state.window_id(), we::ModifiersChanged{});
    }
    queue_window_event(state.window_id(), we::Focused{false});
}

// The system's theme changed: the update runs on the main thread, later.
void effective_appearance_did_change(id self, SEL, id) {
    support::log::trace(kTarget, "Triggered `effectiveAppearDidChange:`");
    macos::exception_trap([&] {
        macos::performSelectorOnMainThread(self, objc::sel("effectiveAppearanceDidChangedOnMainThread:"), nullptr,
                                           false);
    });
}

void effective_appearance_did_changed_on_main_thread(id self, SEL, id) {
    WindowDelegateState& state = state_of(self);
    window::Theme theme = get_ns_theme();
    bool changed = true;
    if (auto window = state.window.lock()) {
        SharedStateLock locked(*window->shared_state, "effective_appearance_did_change", kTarget);
        changed = locked->current_theme != theme;
        locked->current_theme = theme;
    }
    if (changed) queue_window_event(state.window_id(), we::ThemeChanged{theme});
    support::log::trace(kTarget, "Completed `effectiveAppearDidChange:`");
}

void declare_class() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(objc_getClass("NSResponder"), "KeshWindowDelegate");
    if (!cls) support::fatal("the class name KeshWindowDelegate is already taken");
    class_addMethod(cls, sel("dealloc"), imp(&dealloc), "v@:");
    class_addMethod(cls, sel("initWithKesh:"), imp(&init_with_kesh), "@@:^v");
    class_addMethod(cls, sel("markIsCheckingZoomedIn"), imp(&mark_is_checking_zoomed_in), "v@:");
    class_addMethod(cls, sel("clearIsCheckingZoomedIn"), imp(&clear_is_checking_zoomed_in), "v@:");
    class_addMethod(cls, sel("windowShouldClose:"), imp(&window_should_close), "c@:@");
    class_addMethod(cls, sel("windowWillClose:"), imp(&window_will_close), "v@:@");
    class_addMethod(cls, sel("windowDidResize:"), imp(&window_did_resize), "v@:@");
    class_addMethod(cls, sel("windowDidMove:"), imp(&window_did_move), "v@:@");
    class_addMethod(cls, sel("windowDidChangeBackingProperties:"), imp(&window_did_change_backing_properties), "v@:@");
    class_addMethod(cls, sel("windowDidBecomeKey:"), imp(&window_did_become_key), "v@:@");
    class_addMethod(cls, sel("windowDidResignKey:"), imp(&window_did_resign_key), "v@:@");
    add_drag_methods(cls);
    add_fullscreen_methods(cls);
    class_addMethod(cls, sel("effectiveAppearanceDidChange:"), imp(&effective_appearance_did_change), "v@:@");
    class_addMethod(cls, sel("effectiveAppearanceDidChangedOnMainThread:"),
                    imp(&effective_appearance_did_changed_on_main_thread), "v@:@");
    class_addIvar(cls, "keshState", sizeof(void*), alignof(void*), "^v");
    objc_registerClassPair(cls);
    g_delegate_class = cls;
}

}  // namespace

WindowDelegateState& delegate_state(objc::id delegate) {
    return *objc::ivar_get<WindowDelegateState*>(delegate, "keshState");
}

window::WindowId WindowDelegateState::window_id() const { return window_id_of(ns_window.get()); }

void WindowDelegateState::emit_resize_event() {
    macos::NSSize size = ns_window->contentView()->frame().size;
    double s = ns_window->backingScaleFactor();
    queue_window_event(window_id(),
                       we::Resized{dpi::to_pixels<std::uint32_t>(dpi::PointSize{size.width, size.height}, s)});
}

void WindowDelegateState::emit_move_event() {
    macos::NSRect frame = ns_window->frame();
    std::pair<double, double> position{frame.origin.x, main_display_height() - (frame.origin.y + frame.size.height)};
    if (previous_position == position) return;
    previous_position = position;
    double s = ns_window->backingScaleFactor();
    queue_window_event(window_id(),
                       we::Moved{dpi::to_pixels<std::int32_t>(dpi::PointPosition{position.first, position.second}, s)});
}

void WindowDelegateState::emit_static_scale_factor_changed_event() {
    double s = ns_window->backingScaleFactor();
    if (std::fabs(s - previous_scale_factor) < std::numeric_limits<double>::epsilon()) return;
    previous_scale_factor = s;
    macos::NSSize size = ns_window->contentView()->frame().size;
    auto* raw = static_cast<macos::NSWindow*>(ns_window->retain());
    RetainedWindow retained{window_id(),
                            std::shared_ptr<void>(raw, [](void* w) { static_cast<macos::NSWindow*>(w)->release(); }),
                            [raw](dpi::PointSize content) {
                                raw->setContentSize({content.width, content.height});
                            }};
    AppState::queue_event(EventProxy{DpiChangedProxy{std::move(retained), {size.width, size.height}, s}});
}

objc::Class* window_delegate_class() {
    static std::once_flag once;
    std::call_once(once, declare_class);
    return g_delegate_class;
}

objc::Strong<objc::Object> new_delegate(const std::shared_ptr<UnownedWindow>& window, bool initial_fullscreen) {
    auto* state = new WindowDelegateState();
    state->ns_window = window->ns_window;
    state->ns_view = window->ns_view;
    state->window = window;
    state->initial_fullscreen = initial_fullscreen;
    state->previous_scale_factor = window->ns_window->backingScaleFactor();
    id obj = macos::trapped([&] {
        id raw = objc::class_createInstance(window_delegate_class());
        return objc::send<id, WindowDelegateState*>(raw, "initWithKesh:", state);
    });
    return objc::Strong<objc::Object>::adopt(obj);
}

}  // namespace kesh::platform_impl::platform
