#include "windowing/platform_impl/macos/view.h"

#include <mutex>

#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/foundation/notification_center.h"
#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/view_keyboard.h"
#include "windowing/platform_impl/macos/view_mouse.h"
#include "windowing/platform_impl/macos/view_redraw.h"
#include "windowing/platform_impl/macos/view_text_input.h"
#include "windowing/platform_impl/macos/window.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::view";

objc::Class* g_view_class = nullptr;

macos::NSView* as_view(id self) { return static_cast<macos::NSView*>(self); }

// The view's window, retained for the length of one step; empty when the window is gone.
objc::Strong<macos::NSWindow> window_of(ViewState& state) {
    return objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(state.window.load_retained()));
}

void reinstall_tracking_rect(id self) {
    ViewState& state = view_state(self);
    macos::NSView* view = as_view(self);
    if (state.tracking_rect) {
        view->removeTrackingRect(*state.tracking_rect);
        state.tracking_rect.reset();
    }
    state.tracking_rect = view->addTrackingRect(view->visibleRect(), self, nullptr, false);
}

void dealloc(id self, SEL s) {
    macos::NSNotificationCenter::defaultCenter().removeObserver(self);
    delete objc::ivar_get<ViewState*>(self, "keshState");
    objc::ivar_set<ViewState*>(self, "keshState", nullptr);
    replace_marked_text(self, nullptr);
    objc::send_super<void>(self, g_view_class, s);
}

id init_with_kesh(id self, SEL, ViewState* state) {
    id obj = objc::send_super<id>(self, g_view_class, objc::sel("init"));
    if (!obj) return nullptr;
    objc::ivar_set<ViewState*>(obj, "keshState", state);
    replace_marked_text(obj, macos::NSMutableAttributedString::alloc_init());
    as_view(obj)->setPostsFrameChangedNotifications(true);
    macos::NSNotificationCenter::defaultCenter().addObserver(obj, objc::sel("frameDidChange:"),
                                                             macos::NSViewFrameDidChangeNotification, obj);
    return obj;
}

void view_did_move_to_window(id self, SEL) {
    support::log::trace(kTarget, "Triggered `viewDidMoveToWindow`");
    reinstall_tracking_rect(self);
    support::log::trace(kTarget, "Completed `viewDidMoveToWindow`");
}

void frame_did_change(id self, SEL, id) { reinstall_tracking_rect(self); }

// Places the close, miniaturize and zoom buttons by the inset; a window without them, or whose
// close button has no title-bar container, is left as it is.
void place_traffic_lights(macos::NSWindow* window, dpi::PointPosition inset) {
    macos::NSButton* close = window->standardWindowButton(macos::NSWindowCloseButton);
    macos::NSButton* mini = window->standardWindowButton(macos::NSWindowMiniaturizeButton);
    macos::NSButton* zoom = window->standardWindowButton(macos::NSWindowZoomButton);
    if (!close || !mini || !zoom || !close->superview() || !close->superview()->superview()) return;
    macos::NSView* container = close->superview()->superview();
    macos::NSRect frame = container->frame();
    frame.size.height = close->frame().size.height + inset.y;
    frame.origin.y = window->frame().size.height - frame.size.height;
    container->setFrame(frame);
    double spacing = mini->frame().origin.x - close->frame().origin.x;
    macos::NSButton* buttons[] = {close, mini, zoom};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setFrameOrigin(macos::NSPoint{inset.x + i * spacing, buttons[i]->frame().origin.y});
}

void draw_rect(id self, SEL s, macos::NSRect rect) {
    ViewState& state = view_state(self);
    auto window = window_of(state);
    if (window && state.traffic_light_inset) place_traffic_lights(window.get(), *state.traffic_light_inset);
    if (window) deliver_redraw_now(window_id_of(window.get()));
    objc::send_super<void, macos::NSRect>(self, g_view_class, s, rect);
}

objc::BOOL answer_yes(id, SEL) { return objc::YES; }
objc::BOOL accepts_first_mouse(id, SEL, id) { return objc::YES; }
id touch_bar(id, SEL) { return nullptr; }

void declare_class() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(macos::NSView::class_object(), "KeshView");
    if (!cls) support::fatal("the class name KeshView is already taken");
    class_addMethod(cls, sel("dealloc"), imp(&dealloc), "v@:");
    class_addMethod(cls, sel("initWithKesh:"), imp(&init_with_kesh), "@@:^v");
    class_addMethod(cls, sel("viewDidMoveToWindow"), imp(&view_did_move_to_window), "v@:");
    class_addMethod(cls, sel("drawRect:"), imp(&draw_rect), "v@:{CGRect=dddd}");
    class_addMethod(cls, sel("acceptsFirstResponder"), imp(&answer_yes), "c@:");
    class_addMethod(cls, sel("touchBar"), imp(&touch_bar), "@@:");
    add_cursor_methods(cls);
    add_pointer_methods(cls);
    class_addMethod(cls, sel("_wantsKeyDownForEvent:"), imp(&accepts_first_mouse), "c@:@");
    class_addMethod(cls, sel("frameDidChange:"), imp(&frame_did_change), "v@:@");
    class_addMethod(cls, sel("acceptsFirstMouse:"), imp(&accepts_first_mouse), "c@:@");
    add_text_input_methods(cls);
    add_keyboard_methods(cls);
    class_addIvar(cls, "keshState", sizeof(void*), alignof(void*), "^v");
    class_addIvar(cls, "markedText", sizeof(void*), alignof(void*), "@");
    Protocol* input_client = objc_getProtocol("NSTextInputClient");
    if (!input_client) support::fatal("the protocol NSTextInputClient is missing");
    class_addProtocol(cls, input_client);
    objc_registerClassPair(cls);
    g_view_class = cls;
}

}  // namespace

objc::Class* view_class() {
    static std::once_flag once;
    std::call_once(once, declare_class);
    return g_view_class;
}

ViewState& view_state(objc::id view) { return *objc::ivar_get<ViewState*>(view, "keshState"); }

NewView new_view(macos::NSWindow* ns_window) {
    auto cursor = std::make_shared<CursorStateCell>();
    auto* state = new ViewState();
    state->window = objc::WeakRef(ns_window);
    state->cursor_state = cursor;
    id view = macos::trapped([&] {
        id raw = objc::class_createInstance(view_class());
        return objc::send<id, ViewState*>(raw, "initWithKesh:", state);
    });
    if (!view) {
        delete state;
        return {};
    }
    return NewView{objc::Strong<macos::NSView>::adopt(as_view(view)), cursor};
}

}  // namespace kesh::platform_impl::platform
