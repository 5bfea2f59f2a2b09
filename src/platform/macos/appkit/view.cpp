/*
 * Registers the responder, view, button and input context classes and implements the view tree.
 * Parents own their subviews, while superview and window pointers run back without ownership, so
 * changes to the tree hold a temporary reference and reset those pointers. addSubview and
 * removeFromSuperview pass the window down through set_window, which reports a change by message;
 * geometry changes meet in setFrame, which notifies observers. Messages that subclasses may
 * override go through the runtime and fall back to the defaults defined here.
 */
#include "platform/macos/appkit/view.h"

#include <algorithm>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/foundation/notification_center.h"

namespace macos {

objc::Object* make_view_instance(objc::Class* cls) { return new NSView(cls); }
objc::Object* make_button_instance(objc::Class* cls) { return new NSButton(cls); }
objc::Object* make_input_context_instance(objc::Class* cls) { return new NSTextInputContext(cls); }

struct InputContextImpl {
    static objc::id init_with_client(objc::id self, objc::SEL, objc::id client) {
        // Not retained: a view retains the context made for it, and a strong pointer back would
        // keep both alive.
        static_cast<NSTextInputContext*>(self)->client_ = client;
        return self;
    }
};

namespace {

using objc::id;
using objc::SEL;

// By default a responder does not accept first responder status, but agrees to gain or lose it
// when asked.
objc::BOOL responder_no(id, SEL) { return objc::NO; }
objc::BOOL responder_yes(id, SEL) { return objc::YES; }

id view_init_with_frame(id self, SEL, NSRect frame) {
    static_cast<NSView*>(self)->setFrame(frame);
    return self;
}
void view_draw_rect(id, SEL, NSRect) {}
void view_did_move_to_window(id, SEL) {}
void view_reset_cursor_rects(id, SEL) {}
objc::BOOL view_accepts_first_mouse(id, SEL, id) { return objc::NO; }
// A responder that does not handle a pointer event lets it go.
void responder_ignores_event(id, SEL, const NSEvent*) {}

// The pointer messages a window passes to its views.
constexpr std::string_view kPointerMessages[] = {
    "mouseDown:",    "mouseUp:",     "rightMouseDown:", "rightMouseUp:",           "otherMouseDown:",
    "otherMouseUp:", "mouseMoved:",  "mouseDragged:",   "rightMouseDragged:",      "otherMouseDragged:",
    "mouseEntered:", "mouseExited:", "scrollWheel:",    "pressureChangeWithEvent:"};

}  // namespace

namespace detail {
void register_view_classes() {
    using namespace objc;
    // input_context looks this protocol up and gives no context to a view whose class does not
    // conform to it.
    objc_declareProtocol("NSTextInputClient");
    // A superclass is registered before the classes built on it, so NSView inherits the responder
    // methods and NSButton those of NSView.
    Class* responder = objc_allocateClassPair(objc_getClass("NSObject"), "NSResponder");
    class_addMethod(responder, sel("acceptsFirstResponder"), imp(&responder_no), "c@:");
    class_addMethod(responder, sel("becomeFirstResponder"), imp(&responder_yes), "c@:");
    class_addMethod(responder, sel("resignFirstResponder"), imp(&responder_yes), "c@:");
    for (auto message : kPointerMessages)
        class_addMethod(responder, sel(message), imp(&responder_ignores_event), "v@:^{NSEvent}");
    objc_registerClassPair(responder);

    Class* view = objc_allocateClassPair(responder, "NSView");
    class_setInstanceFactory(view, &make_view_instance);
    class_addMethod(view, sel("initWithFrame:"), imp(&view_init_with_frame), "@@:{CGRect=dddd}");
    class_addMethod(view, sel("drawRect:"), imp(&view_draw_rect), "v@:{CGRect=dddd}");
    class_addMethod(view, sel("viewDidMoveToWindow"), imp(&view_did_move_to_window), "v@:");
    class_addMethod(view, sel("resetCursorRects"), imp(&view_reset_cursor_rects), "v@:");
    class_addMethod(view, sel("acceptsFirstMouse:"), imp(&view_accepts_first_mouse), "c@:@");
    objc_registerClassPair(view);

    Class* context = objc_allocateClassPair(objc_getClass("NSObject"), "NSTextInputContext");
    class_setInstanceFactory(context, &make_input_context_instance);
    class_addMethod(context, sel("initWithClient:"), imp(&InputContextImpl::init_with_client), "@@:@");
    objc_registerClassPair(context);

    Class* button = objc_allocateClassPair(view, "NSButton");
    class_setInstanceFactory(button, &make_button_instance);
    objc_registerClassPair(button);
}
}  // namespace detail

objc::Class* NSView::class_object() { return objc::objc_getClass("NSView"); }
objc::Class* NSButton::class_object() { return objc::objc_getClass("NSButton"); }
objc::Class* NSTextInputContext::class_object() { return objc::objc_getClass("NSTextInputContext"); }

objc::Strong<NSView> NSView::alloc_init(objc::Class* cls, NSRect frame) {
    auto* raw = objc::cast<NSView>(objc::class_createInstance(cls));
    // Adopted before initWithFrame: is sent, so the creation reference has an owner. The view
    // returned is the one created here, whatever initWithFrame: answers.
    auto v = objc::Strong<NSView>::adopt(raw);
    objc::send<objc::id, NSRect>(raw, "initWithFrame:", frame);
    return v;
}

NSView::~NSView() {
    // A subview retained elsewhere outlives its parent, so its back pointer is cleared.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
}

void NSView::setFrame(NSRect frame) {
    // Compared before the assignment and posted after it, so observers read the new frame; setting
    // an equal frame posts nothing.
    bool changed = !(frame == frame_);
    frame_ = frame;
    if (changed && posts_frame_changes_)
        NSNotificationCenter::defaultCenter().postNotificationName(NSViewFrameDidChangeNotification, this);
}

void NSView::setFrameOrigin(NSPoint origin) { setFrame(NSRect{origin, frame_.size}); }
void NSView::setFrameSize(NSSize size) { setFrame(NSRect{frame_.origin, size}); }

void NSView::addSubview(NSView* view) {
    if (!view || view->superview_ == this) return;
    // The old parent may hold the last reference, which removeFromSuperview drops; this one
    // carries the view over to the new list.
    auto keep = objc::Strong<NSView>::retain(view);
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(keep);
    // Comes after the linking, so viewDidMoveToWindow already sees the new superview. A move
    // between parents in one window sends that message twice: with no window from the removal,
    // then with the window again.
    view->set_window(window_);
}

void NSView::removeFromSuperview() {
    NSView* parent = superview_;
    if (!parent) return;
    // Erasing the parent's entry could otherwise destroy this view before set_window runs.
    auto keep = objc::Strong<NSView>::retain(this);
    superview_ = nullptr;
    std::erase_if(parent->subviews_, [&](auto& v) { return v.get() == this; });
    set_window(nullptr);
}

void NSView::set_window(NSWindow* window) {
    bool changed = window_ != window;
    // Set before the recursion, so a subview's viewDidMoveToWindow finds its ancestors in the new
    // window. Subviews get the message before their parent.
    window_ = window;
    for (auto& sub : subviews_) sub->set_window(window);
    if (changed) objc::send<void>(this, "viewDidMoveToWindow");
}

NSTrackingRectTag NSView::addTrackingRect(NSRect rect, objc::id owner, void*, bool assume_inside) {
    // Tags count up from 1 within one view and are not reused after a removal. The owner is stored
    // without a retain, and the user data is dropped.
    NSTrackingRectTag tag = next_tag_++;
    tracking_rects_.push_back(TrackingRect{tag, rect, owner, assume_inside});
    return tag;
}

void NSView::set_tracking_inside(NSTrackingRectTag tag, bool inside) {
    for (auto& t : tracking_rects_)
        if (t.tag == tag) t.inside = inside;
}

NSPoint NSView::convertPoint(NSPoint point, const NSView* from) const {
    // Both into window coordinates through the superviews' origins, then into this view's.
    auto origin_in_window = [](const NSView* v) {
        NSPoint o;
        for (; v; v = v->superview_) {
            o.x += v->frame_.origin.x;
            o.y += v->frame_.origin.y;
        }
        return o;
    };
    // For a view at (10, 20) in a topmost parent at (100, 50), the summed origin is (110, 70), so
    // the window point (150, 90) becomes (40, 20).
    NSPoint in_window = point;
    if (from) {
        NSPoint f = origin_in_window(from);
        in_window = NSPoint{point.x + f.x, point.y + f.y};
    }
    NSPoint mine = origin_in_window(this);
    return NSPoint{in_window.x - mine.x, in_window.y - mine.y};
}

void NSView::removeTrackingRect(NSTrackingRectTag tag) {
    std::erase_if(tracking_rects_, [&](auto& t) { return t.tag == tag; });
}

void NSView::addCursorRect(NSRect rect, objc::id cursor) {
    cursor_rects_.push_back(CursorRect{rect, objc::Strong<objc::Object>::retain(cursor)});
}

void NSView::discardCursorRects() { cursor_rects_.clear(); }

void NSView::display() {
    // Cleared before drawing, so a setNeedsDisplay(true) made during drawRect: is not lost.
    needs_display_ = false;
    auto keep = objc::Strong<NSView>::retain(this);
    objc::send<void, NSRect>(this, "drawRect:", bounds());
    // Copied after drawRect:, so subviews added there are drawn too. The copy's references keep
    // the loop valid if drawing a subview changes the tree. A hidden subview is skipped along with
    // everything beneath it.
    auto subs = subviews_;
    for (auto& sub : subs)
        if (!sub->isHidden()) sub->display();
}

}  // namespace macos
