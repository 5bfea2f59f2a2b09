// KeshWindow: the class of every window. Its name, its own canBecomeKeyWindow and
// canBecomeMainWindow and the initialiser initWithContentRect:styleMask:backing:defer: are what
// other code relies on to recognise and adjust the layer's windows.

#include <mutex>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/foundation/exception_trap.h"
#include "support/fatal.h"
#include "windowing/platform_impl/macos/window.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;

objc::Class* g_window_class = nullptr;

objc::BOOL focusable(id self, SEL) { return objc::ivar_get<objc::BOOL>(self, "focusable"); }

void send_event(id self, SEL s, const macos::NSEvent* event) {
    auto* window = static_cast<macos::NSWindow*>(self);
    if (event && event->type == macos::NSEventTypeLeftMouseDown && window->isMovableByWindowBackground())
        macos::exception_trap([&] { window->performWindowDragWithEvent(event); });
    // NSWindow's own sendEvent:, reached through the superclass of the object's class.
    objc::Class* super = macos::trapped([&] { return objc::send<objc::Class*>(self, "superclass"); });
    objc::send_from<void, const macos::NSEvent*>(super, self, s, event);
}

void declare_class() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(macos::NSWindow::class_object(), "KeshWindow");
    if (!cls) support::fatal("the class name KeshWindow is already taken");
    class_addMethod(cls, sel("canBecomeMainWindow"), imp(&focusable), "c@:");
    class_addMethod(cls, sel("canBecomeKeyWindow"), imp(&focusable), "c@:");
    class_addMethod(cls, sel("sendEvent:"), imp(&send_event), "v@:^{NSEvent}");
    class_addIvar(cls, "focusable", sizeof(objc::BOOL), alignof(objc::BOOL), "c");
    objc_registerClassPair(cls);
    g_window_class = cls;
}

}  // namespace

objc::Class* window_class() {
    static std::once_flag once;
    std::call_once(once, declare_class);
    return g_window_class;
}

}  // namespace kesh::platform_impl::platform
