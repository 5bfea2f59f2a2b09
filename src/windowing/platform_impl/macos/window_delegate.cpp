#include "windowing/platform_impl/macos/window_delegate.h"

#include <mutex>

#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::window_delegate";

objc::Class* g_delegate_class = nullptr;

WindowDelegateState& state_of(id self) { return *objc::ivar_get<WindowDelegateState*>(self, "keshState"); }

// Writes "Triggered `sel`" on entry and "Completed `sel`" on return.
struct Traced {
    explicit Traced(std::string_view sel) : sel_(sel) { support::log::trace(kTarget, "Triggered `" + sel_ + "`"); }
    ~Traced() { support::log::trace(kTarget, "Completed `" + sel_ + "`"); }
    std::string sel_;
};

void dealloc(id self, SEL s) {
    auto* state = objc::ivar_get<WindowDelegateState*>(self, "keshState");
    // A window that outlives its delegate must not keep pointing at it.
    if (state && state->ns_window && state->ns_window->delegate() == self) state->ns_window->setDelegate(nullptr);
    delete state;
    objc::ivar_set<WindowDelegateState*>(self, "keshState", nullptr);
    objc::send_super<void>(self, g_delegate_class, s);
}

id init_with_kesh(id self, SEL, WindowDelegateState* state) {
    id obj = objc::send_super<id>(self, g_delegate_class, objc::sel("init"));
    if (obj) {
        objc::ivar_set<WindowDelegateState*>(obj, "keshState", state);
        state->ns_window->setDelegate(obj);
    }
    return obj;
}

void mark_is_checking_zoomed_in(id self, SEL) { state_of(self).is_checking_zoomed_in = true; }
void clear_is_checking_zoomed_in(id self, SEL) { state_of(self).is_checking_zoomed_in = false; }

objc::BOOL window_should_close(id self, SEL, id) {
    Traced t("windowShouldClose:");
    queue_window_event(state_of(self).window_id(), event::window_event::CloseRequested{});
    return objc::NO;
}

void window_will_close(id self, SEL, id) {
    Traced t("windowWillClose:");
    WindowDelegateState& state = state_of(self);
    state.ns_window->setDelegate(nullptr);
    queue_window_event(state.window_id(), event::window_event::Destroyed{});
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
    class_addIvar(cls, "keshState", sizeof(void*), alignof(void*), "^v");
    objc_registerClassPair(cls);
    g_delegate_class = cls;
}

}  // namespace

window::WindowId WindowDelegateState::window_id() const { return window_id_of(ns_window.get()); }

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
    id raw = objc::class_createInstance(window_delegate_class());
    id obj = objc::send<id, WindowDelegateState*>(raw, "initWithKesh:", state);
    return objc::Strong<objc::Object>::adopt(obj);
}

}  // namespace kesh::platform_impl::platform
