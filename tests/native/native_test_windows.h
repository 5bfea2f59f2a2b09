#pragma once
// Windows for the native library's tests: plain AppKit windows, and a stand-in of the windowing
// layer's KeshWindow class (its own key and main answers are its `focusable` flag).

#include <cstdint>
#include <mutex>
#include <string_view>

#include "platform/macos/appkit/window.h"
#include "platform/macos/objc/objc_runtime.h"

namespace native_test {

inline objc::BOOL focusable(objc::id self, objc::SEL) { return objc::ivar_get<objc::BOOL>(self, "focusable"); }

// The layer's window class, declared here as the windowing layer declares it.
inline objc::Class* kesh_window_class() {
    static objc::Class* cls = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace objc;
        cls = objc_allocateClassPair(macos::NSWindow::class_object(), "KeshWindow");
        class_addMethod(cls, sel("canBecomeMainWindow"), imp(&focusable), "c@:");
        class_addMethod(cls, sel("canBecomeKeyWindow"), imp(&focusable), "c@:");
        class_addIvar(cls, "focusable", sizeof(objc::BOOL), alignof(objc::BOOL), "c");
        objc_registerClassPair(cls);
    });
    return cls;
}

// A window of the class, initialised through initWithContentRect:styleMask:backing:defer:.
inline objc::Strong<macos::NSWindow> make_window(objc::Class* cls,
                                                 macos::NSWindowStyleMask mask = macos::NSWindowStyleMaskTitled) {
    auto* raw = objc::cast<macos::NSWindow>(objc::class_createInstance(cls));
    auto window = objc::Strong<macos::NSWindow>::adopt(raw);
    window->setReleasedWhenClosed(false);
    objc::send<objc::id, macos::NSRect, macos::NSWindowStyleMask, macos::NSBackingStoreType, objc::BOOL>(
        raw, "initWithContentRect:styleMask:backing:defer:", macos::NSMakeRect(0, 0, 100, 100), mask,
        macos::NSBackingStoreBuffered, objc::NO);
    return window;
}

inline objc::Strong<macos::NSWindow> make_kesh_window(bool is_focusable) {
    auto window = make_window(kesh_window_class());
    objc::ivar_set<objc::BOOL>(window.get(), "focusable", is_focusable);
    return window;
}

struct Answers {
    objc::BOOL key, main, panel;
    bool operator==(const Answers&) const = default;
};

inline Answers answers_of(objc::id window) {
    return {objc::send<objc::BOOL>(window, "canBecomeKeyWindow"), objc::send<objc::BOOL>(window, "canBecomeMainWindow"),
            objc::send<objc::BOOL>(window, "_isNonactivatingPanel")};
}

inline void set_policy(objc::id window, std::int64_t policy) {
    objc::send<void, std::int64_t>(window, "setVLFocusPolicy:", policy);
}

}  // namespace native_test
