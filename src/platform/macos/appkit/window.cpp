/*
 * Keeps the state of an AppKit window in ordinary C++ fields and answers for it both as plain
 * members and as messages of the object runtime. An allocated object gets its number, title bar
 * views and directory entry from the constructor, and its style, frame and screen observer from
 * initWithContentRect:. Events enter through the responder, pass the activation check in
 * NSWindow::sendEvent and reach WindowClassImpl::send_event through the runtime, so overrides take
 * part. Key and main status and the table of live windows are process-wide, each behind its own
 * mutex and holding weak references. Geometry changes funnel into setFrame, which lays out the
 * views before it tells the delegate.
 */
#include "platform/macos/appkit/window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/macos/appkit/application.h"
#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/desktop/display_control.h"
#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/foundation/notification_center.h"

namespace macos {

// The factory that register_window_classes hands to the runtime. It is a friend because the
// constructor is protected, and it passes cls on so that an instance of a run-time subclass keeps
// its own class.
objc::Object* make_window_instance(objc::Class* cls) { return new NSWindow(cls); }

namespace {

using objc::id;
using objc::SEL;

// Counts up from 1 and never hands a number back, so a number kept after its window died finds
// nothing rather than a newer window.
std::atomic<std::int64_t> g_next_window_number{1};
std::atomic<bool> g_automatic_tabbing{true};

// The key and main windows of the application.
struct Focus {
    // Guards both references. It is not recursive, so code that holds it must not call key_window,
    // isKeyWindow, isMainWindow or resign_key.
    std::mutex mu;
    objc::WeakRef key;
    objc::WeakRef main;
};

Focus& focus() {
    // Never deleted, so a window destroyed while the process exits can still lock it. directory()
    // follows the same pattern.
    static auto* f = new Focus();
    return *f;
}

// Compares identity only. load_retained hands over a reference, which is given back before
// returning. The function takes no lock itself: callers hold focus().mu.
bool holds(const objc::WeakRef& ref, const NSWindow* window) {
    id obj = ref.load_retained();
    bool same = obj == window;
    if (obj) obj->release();
    return same;
}

// The live windows by number, for the application's event routing.
struct Directory {
    std::mutex mu;
    // Sorted by number, which is creation order. live_windows gets its oldest-first order from
    // this, and window_at_point its rule for equal levels.
    std::map<std::int64_t, objc::WeakRef> windows;
};

Directory& directory() {
    static auto* d = new Directory();
    return *d;
}

constexpr NSRect kCloseButton = {{7, 6}, {14, 14}};
// Measured from one left edge to the next: the three buttons start at x = 7, 27 and 47, and their
// width of 14 leaves gaps of 6.
constexpr CGFloat kButtonSpacing = 20;

}  // namespace

// What the application routes events to: the window's sendEvent:.
struct WindowResponder : NSResponder {
    explicit WindowResponder(NSWindow* w) : window(w) {}
    void sendEvent(const NSEvent& event) override { window->sendEvent(event); }
    // Not owned. The window owns this responder through responder_, so a pointer from
    // NSWindow::responder() is good only while the window lives.
    NSWindow* window;
};

namespace {
// Lets the application find the key window and a window by number.
void install_window_directory() {
    // Runs in each window's constructor. The two functions capture nothing, so a repeated call
    // installs the same pair again.
    NSApplication::setWindowDirectory(NSWindowDirectory{[] {
                                                            NSWindow* key = NSWindow::key_window();
                                                            return key ? key->responder() : nullptr;
                                                        },
                                                        [](NSInteger number) -> NSResponder* {
                                                            auto w = NSWindow::window_with_number(number);
                                                            // The directory answers with a window the application holds
                                                            // only for one send.
                                                            return w ? w->responder() : nullptr;
                                                        }});
}
}  // namespace

// The run-time face of NSWindow: what subclasses override and other libraries exchange.
struct WindowClassImpl {
    static id init_with_content_rect(id self, SEL, NSRect content, NSWindowStyleMask mask, NSBackingStoreType,
                                     objc::BOOL) {
        auto* w = static_cast<NSWindow*>(self);
        // The mask must be stored first, because frameRectForContentRect reads it to decide on the
        // title bar. A titled window asked for 400 x 300 of content gets a frame of 400 x 328.
        w->style_mask_ = mask;
        w->frame_ = w->frameRectForContentRect(content);
        w->layout_views();
        // Needs the final frame, since the frame decides the screen. It is the baseline against
        // which screen_parameters_changed detects a change of scale.
        w->last_scale_ = w->backingScaleFactor();
        // The destructor removes this observer again.
        NSNotificationCenter::defaultCenter().addObserver(self, objc::sel("_screenParametersChanged:"),
                                                          NSApplicationDidChangeScreenParametersNotification, nullptr);
        return self;
    }
    // Any one of the two bits is enough: a mask with only Resizable (8) answers YES, a borderless
    // mask of 0 answers NO. A borderless window that wants the keyboard has to override this. It
    // serves canBecomeMainWindow too.
    static objc::BOOL can_become_key(id self, SEL) {
        auto mask = static_cast<NSWindow*>(self)->style_mask_;
        return (mask & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
    }
    // The default for ordinary windows. NSWindow::sendEvent asks it through the runtime before a
    // click activates the application.
    static objc::BOOL is_nonactivating_panel(id, SEL) { return objc::NO; }
    // Pointer events go to the content view; entered and exited to the owner of the tracking
    // rectangle they name.
    static void send_event(id self, SEL, const NSEvent* event) {
        auto* w = static_cast<NSWindow*>(self);
        if (!event) return;
        // Handled before the content view check, because key events go to the first responder and
        // need no content view.
        if (event->type == NSEventTypeKeyDown || event->type == NSEventTypeKeyUp ||
            event->type == NSEventTypeFlagsChanged) {
            send_key_event(w, *event);
            return;
        }
        if (!w->content_view_) return;
        // Holds its own reference, so a handler that replaces the content view does not destroy
        // the view in the middle of its message.
        auto view = w->content_view_;
        if (event->type == NSEventTypeMouseEntered || event->type == NSEventTypeMouseExited) {
            for (const auto& t : view->tracking_rects())
                if (t.tag == event->trackingNumber && t.owner) {
                    // Retained for the length of the message, since the handler may drop the
                    // tracking rectangle or the owner's last reference.
                    auto owner = objc::Strong<objc::Object>::retain(t.owner);
                    objc::send<void, const NSEvent*>(
                        owner.get(), event->type == NSEventTypeMouseEntered ? "mouseEntered:" : "mouseExited:", event);
                    // Leaves at once after the message, so the loop never continues over a list
                    // that the handler may have changed. An event whose number matches no
                    // rectangle with an owner is dropped.
                    return;
                }
            return;
        }
        // Plain moves arrive only after setAcceptsMouseMovedEvents(true). Drags have types of
        // their own and are not held back here.
        if (event->type == NSEventTypeMouseMoved && !w->accepts_mouse_moved_) return;
        // No subview is searched for: the content view receives the event wherever the point lies.
        // Types without a message are dropped.
        if (auto message = pointer_message(event->type)) objc::send<void, const NSEvent*>(view.get(), *message, event);
    }
    static std::optional<std::string_view> pointer_message(NSEventType type) {
        switch (type) {
            case NSEventTypeLeftMouseDown:
                return "mouseDown:";
            case NSEventTypeLeftMouseUp:
                return "mouseUp:";
            case NSEventTypeRightMouseDown:
                return "rightMouseDown:";
            case NSEventTypeRightMouseUp:
                return "rightMouseUp:";
            case NSEventTypeOtherMouseDown:
                return "otherMouseDown:";
            case NSEventTypeOtherMouseUp:
                return "otherMouseUp:";
            case NSEventTypeMouseMoved:
                return "mouseMoved:";
            case NSEventTypeLeftMouseDragged:
                return "mouseDragged:";
            case NSEventTypeRightMouseDragged:
                return "rightMouseDragged:";
            case NSEventTypeOtherMouseDragged:
                return "otherMouseDragged:";
            case NSEventTypeScrollWheel:
                return "scrollWheel:";
            case NSEventTypePressure:
                return "pressureChangeWithEvent:";
            default:
                return std::nullopt;
        }
    }
    // First half of the change: it asks and warns the delegate and sets the presentation options,
    // but leaves mask and frame alone. finish_fullscreen_transition does the rest from the main
    // queue.
    static void toggle_full_screen(id self, SEL, id) {
        auto* w = static_cast<NSWindow*>(self);
        if (w->fullscreen_transition_) return;
        auto keep = objc::Strong<NSWindow>::retain(w);
        // The mask bit changes only in the second half, so here it still tells which state the
        // window is leaving.
        const bool entering = !(w->style_mask_ & NSWindowStyleMaskFullScreen);
        // Set before any delegate message, so a delegate that toggles again from inside one is
        // ignored. finish_fullscreen_transition clears it.
        w->fullscreen_transition_ = true;
        if (entering) {
            // The proposal stands unless the delegate answers the question below, in which case
            // its answer is used unaltered.
            NSApplicationPresentationOptions proposed = kFullScreenOptions;
            objc::SEL ask = objc::sel("window:willUseFullScreenPresentationOptions:");
            if (w->delegate_ && objc::object_respondsToSelector(w->delegate_, ask))
                proposed = objc::send<NSApplicationPresentationOptions, id, NSApplicationPresentationOptions>(
                    w->delegate_, ask, w, proposed);
            // Must be read before the next line overwrites the options. Both leaving fullscreen
            // and a failed entry put this value back.
            w->options_before_fullscreen_ = NSApplication::sharedApplication()->presentationOptions();
            NSApplication::sharedApplication()->setPresentationOptions(proposed);
            w->tell_delegate("windowWillEnterFullScreen:");
        } else {
            w->tell_delegate("windowWillExitFullScreen:");
        }
        // The block owns a reference, so the window survives until its turn comes even if it is
        // closed meanwhile. It also carries the direction decided above.
        dispatch_async(dispatch_get_main_queue(), [keep, entering] { keep->finish_fullscreen_transition(entering); });
    }
    static void screen_parameters_changed(id self, SEL, id) {
        static_cast<NSWindow*>(self)->screen_parameters_changed();
    }
    static constexpr NSApplicationPresentationOptions kFullScreenOptions = 1029;
    // This and the following small functions forward to the plain members, so a change made by
    // message and one made by a C++ call land in the same field.
    static void set_prevents_activation(id self, SEL, objc::BOOL flag) {
        static_cast<NSWindow*>(self)->setPreventsActivation(flag);
    }
    static objc::BOOL prevents_activation(id self, SEL) { return static_cast<NSWindow*>(self)->preventsActivation(); }
    static void set_cursor_rects_when_inactive(id self, SEL, objc::BOOL flag) {
        static_cast<NSWindow*>(self)->setAllowsCursorRectsWhenInactive(flag);
    }
    static void set_hides_on_deactivate(id self, SEL, objc::BOOL flag) {
        static_cast<NSWindow*>(self)->setHidesOnDeactivate(flag);
    }
    static void set_can_hide(id self, SEL, objc::BOOL flag) { static_cast<NSWindow*>(self)->setCanHide(flag); }
    static std::int64_t window_number(id self, SEL) { return static_cast<NSWindow*>(self)->windowNumber(); }
    // Key events go to the first responder, when it answers the key message.
    static void send_key_event(NSWindow* w, const NSEvent& event) {
        const char* message = event.type == NSEventTypeKeyDown        ? "keyDown:"
                              : event.type == NSEventTypeKeyUp        ? "keyUp:"
                              : event.type == NSEventTypeFlagsChanged ? "flagsChanged:"
                                                                      : nullptr;
        id responder = w->first_responder_;
        // Command-period is the cancel key.
        if (event.type == NSEventTypeKeyDown && (event.modifierFlags & NSEventModifierFlagCommand) &&
            event.charactersIgnoringModifiers == "." && responder &&
            objc::object_respondsToSelector(responder, objc::sel("cancelOperation:"))) {
            objc::send<void, id>(responder, "cancelOperation:", nullptr);
            return;
        }
        if (!message || !responder || !objc::object_respondsToSelector(responder, objc::sel(message))) return;
        // Keeps the responder alive while it handles the key, as the handler may remove it from
        // the window.
        auto keep = objc::Strong<objc::Object>::retain(responder);
        objc::send<void, const NSEvent*>(responder, message, &event);
    }
};

namespace detail {
// Must run before class_object() or any allocation, because both depend on the name being
// registered, and after NSResponder exists, because it is the superclass. Each type string has to
// match its C++ function: in the first, QQ stands for mask and backing and the final c for the
// defer flag.
void register_window_classes() {
    using namespace objc;
    Class* cls = objc_allocateClassPair(objc_getClass("NSResponder"), "NSWindow");
    class_setInstanceFactory(cls, &make_window_instance);
    class_addMethod(cls, sel("initWithContentRect:styleMask:backing:defer:"),
                    imp(&WindowClassImpl::init_with_content_rect), "@@:{CGRect=dddd}QQc");
    class_addMethod(cls, sel("canBecomeKeyWindow"), imp(&WindowClassImpl::can_become_key), "c@:");
    // Shares one function with canBecomeKeyWindow but is a separate message, so a subclass that
    // overrides one leaves the other at its default.
    class_addMethod(cls, sel("canBecomeMainWindow"), imp(&WindowClassImpl::can_become_key), "c@:");
    class_addMethod(cls, sel("_isNonactivatingPanel"), imp(&WindowClassImpl::is_nonactivating_panel), "c@:");
    class_addMethod(cls, sel("sendEvent:"), imp(&WindowClassImpl::send_event), "v@:^{NSEvent}");
    class_addMethod(cls, sel("toggleFullScreen:"), imp(&WindowClassImpl::toggle_full_screen), "v@:@");
    class_addMethod(cls, sel("_screenParametersChanged:"), imp(&WindowClassImpl::screen_parameters_changed), "v@:@");
    class_addMethod(cls, sel("_setPreventsActivation:"), imp(&WindowClassImpl::set_prevents_activation), "v@:c");
    class_addMethod(cls, sel("_preventsActivation"), imp(&WindowClassImpl::prevents_activation), "c@:");
    class_addMethod(cls, sel("setAllowsCursorRectsWhenInactive:"),
                    imp(&WindowClassImpl::set_cursor_rects_when_inactive), "v@:c");
    class_addMethod(cls, sel("setHidesOnDeactivate:"), imp(&WindowClassImpl::set_hides_on_deactivate), "v@:c");
    class_addMethod(cls, sel("setCanHide:"), imp(&WindowClassImpl::set_can_hide), "v@:c");
    class_addMethod(cls, sel("windowNumber"), imp(&WindowClassImpl::window_number), "q@:");
    objc_registerClassPair(cls);
}
}  // namespace detail

objc::Class* NSWindow::class_object() { return objc::objc_getClass("NSWindow"); }

// Builds the parts that need no geometry: the theme frame holds the title bar container, which
// holds the title bar view with the buttons. The views stay at empty rectangles until layout_views
// runs, first from initWithContentRect:.
NSWindow::NSWindow(objc::Class* cls) : objc::Object(cls), number_(g_next_window_number.fetch_add(1)) {
    objc::Class* view_cls = NSView::class_object();
    theme_frame_ = NSView::alloc_init(view_cls, NSRect{});
    titlebar_container_ = NSView::alloc_init(view_cls, NSRect{});
    titlebar_view_ = NSView::alloc_init(view_cls, NSRect{});
    theme_frame_->addSubview(titlebar_container_.get());
    titlebar_container_->addSubview(titlebar_view_.get());
    for (int i = 0; i < 3; ++i) {
        NSRect r = kCloseButton;
        r.origin.x += kButtonSpacing * i;
        auto b = NSView::alloc_init(NSButton::class_object(), r);
        titlebar_view_->addSubview(b.get());
        // take() gives up the local reference and adopt() receives it, so the count stays
        // balanced. The order of insertion matters: the NSWindowButton values 0, 1 and 2 are used
        // as indexes into this vector.
        buttons_.push_back(objc::Strong<NSButton>::adopt(static_cast<NSButton*>(b.take())));
    }
    theme_frame_->set_window(this);
    responder_ = std::make_unique<WindowResponder>(this);
    {
        auto& d = directory();
        std::lock_guard lock(d.mu);
        // Weak, so being listed does not keep a window alive.
        d.windows[number_] = objc::WeakRef(this);
    }
    install_window_directory();
}

NSWindow::~NSWindow() {
    // Undoes the registration made in initWithContentRect:, so that no screen notification is sent
    // to a destroyed window.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    {
        auto& d = directory();
        std::lock_guard lock(d.mu);
        d.windows.erase(number_);
    }
    {
        auto& f = focus();
        std::lock_guard lock(f.mu);
        if (holds(f.key, this)) f.key = objc::WeakRef();
        if (holds(f.main, this)) f.main = objc::WeakRef();
    }
    // Others may hold references to the views and outlive the window, so their pointers back to it
    // are cleared.
    if (content_view_) content_view_->set_window(nullptr);
    theme_frame_->set_window(nullptr);
}

// ---- frame and content ---------------------------------------------------------------------------
NSRect NSWindow::contentRectForFrameRect(NSRect frame) const {
    // Only a titled window without a full-size content view loses height to the bar. The origin
    // stays put because y grows upwards and the bar sits at the top.
    bool bar = (style_mask_ & NSWindowStyleMaskTitled) && !(style_mask_ & NSWindowStyleMaskFullSizeContentView);
    // A frame lower than the bar gives a height of 0, not a negative one: 20 becomes 0. For such
    // frames frameRectForContentRect does not lead back to the same frame.
    if (bar) frame.size.height = std::max<CGFloat>(0, frame.size.height - kTitleBarHeight);
    return frame;
}

NSRect NSWindow::frameRectForContentRect(NSRect content) const {
    bool bar = (style_mask_ & NSWindowStyleMaskTitled) && !(style_mask_ & NSWindowStyleMaskFullSizeContentView);
    if (bar) content.size.height += kTitleBarHeight;
    return content;
}

// Brings the views in line with frame_ and style_mask_, so it has to follow a change to either.
// With a height of 328 the title bar container lies at y = 300, and the content view fills the 300
// points below it. The title bar views are placed whatever the mask says.
void NSWindow::layout_views() {
    NSSize size = frame_.size;
    theme_frame_->setFrame(NSMakeRect(0, 0, size.width, size.height));
    titlebar_container_->setFrame(
        NSMakeRect(0, std::max<CGFloat>(0, size.height - kTitleBarHeight), size.width, kTitleBarHeight));
    titlebar_view_->setFrame(NSMakeRect(0, 0, size.width, kTitleBarHeight));
    if (content_view_) {
        NSRect c = contentRectForFrameRect(frame_);
        content_view_->setFrame(NSMakeRect(0, 0, c.size.width, c.size.height));
    }
}

// Sends a notification-style message if the delegate implements it. The argument is null, so a
// delegate method must not expect a notification object.
void NSWindow::tell_delegate(std::string_view selector) {
    objc::SEL s = objc::sel(selector);
    if (delegate_ && objc::object_respondsToSelector(delegate_, s)) {
        // The delegate may drop the last outside reference to the window while it answers.
        auto keep = objc::Strong<objc::Object>::retain(this);
        objc::send<void, id>(delegate_, s, nullptr);
    }
}

void NSWindow::setFrame(NSRect frame, bool) {
    NSRect old = frame_;
    // The new frame is stored and laid out before the delegate hears of it, so a delegate that
    // reads the window sees the new state. Setting an equal frame sends no message.
    frame_ = frame;
    layout_views();
    if (!(old.size == frame.size)) tell_delegate("windowDidResize:");
    if (!(old.origin == frame.origin)) tell_delegate("windowDidMove:");
    // A window that comes onto a screen of another scale factor changes its backing store.
    if (!(old == frame)) screen_parameters_changed();
}

// The animate flag has no effect: the frame changes at once.
void NSWindow::setFrame(NSRect frame, bool display, bool) { setFrame(frame, display); }

void NSWindow::setFrameOrigin(NSPoint origin) { setFrame(NSRect{origin, frame_.size}, true); }

// Here y grows upwards, so the origin lies one height below the top: a top of 500 and a height of
// 300 give y = 200.
void NSWindow::setFrameTopLeftPoint(NSPoint point) { setFrameOrigin(NSPoint{point.x, point.y - frame_.size.height}); }

void NSWindow::setContentSize(NSSize size) {
    NSRect content = contentRectForFrameRect(frame_);
    content.size = size;
    NSRect f = frameRectForContentRect(content);
    // Moves the origin to hold the top edge. A titled frame at y = 100 with height 328 has its top
    // at 428; new content of height 200 makes the frame 228 high, so y becomes 200.
    f.origin.y = CGRectGetMaxY(frame_) - f.size.height;
    setFrame(f, true);
}

void NSWindow::center() {
    // Counted even when there is no screen and the window stays where it is.
    ++center_calls_;
    auto s = screen_or_main();
    if (!s) return;
    NSRect vf = s->visibleFrame();
    setFrameOrigin(NSPoint{vf.origin.x + (vf.size.width - frame_.size.width) / 2,
                           vf.origin.y + (vf.size.height - frame_.size.height) / 2});
}

// The frame keeps its size and the content view absorbs the difference: adding Titled to a
// borderless window 300 high leaves 272 for the content.
void NSWindow::setStyleMask(NSWindowStyleMask mask) {
    style_mask_ = mask;
    layout_views();
}

void NSWindow::setContentView(NSView* view) {
    // Setting the same view again does nothing; without this check the view would be taken out of
    // the hierarchy and put back. Null is allowed and leaves the window without content.
    if (content_view_.get() == view) return;
    if (content_view_) content_view_->removeFromSuperview();
    content_view_ = objc::Strong<NSView>::retain(view);
    if (view) {
        NSRect c = contentRectForFrameRect(frame_);
        view->setFrame(NSMakeRect(0, 0, c.size.width, c.size.height));
        theme_frame_->addSubview(view);
    }
}

// Either side can refuse: the current responder is asked to resign first, then the new one to
// accept, and on a refusal first_responder_ keeps its value. Null takes the focus away without
// asking a successor.
bool NSWindow::makeFirstResponder(id responder) {
    if (first_responder_ == responder) return true;
    if (first_responder_ && !objc::send<objc::BOOL>(first_responder_, "resignFirstResponder")) return false;
    if (responder && !objc::send<objc::BOOL>(responder, "becomeFirstResponder")) return false;
    first_responder_ = responder;
    return true;
}

namespace {
void collect_views(NSView* view, std::vector<NSView*>& out) {
    if (!view) return;
    // A view comes before its subviews, and those in their stored order. This is the order in
    // which the focus moves.
    out.push_back(view);
    for (const auto& sub : view->subviews().objects) collect_views(sub.get(), out);
}
}  // namespace

void NSWindow::selectNextKeyView(id) { select_key_view(1); }
void NSWindow::selectPreviousKeyView(id) { select_key_view(-1); }

void NSWindow::select_key_view(int step) {
    std::vector<NSView*> views;
    collect_views(content_view_.get(), views);
    if (views.empty()) return;
    auto n = static_cast<long>(views.size());
    long at = std::find(views.begin(), views.end(), first_responder_) - views.begin();
    // When the focus is on no view of the tree, the start lies just outside the list, so a forward
    // step tries index 0 first and a backward step n - 1.
    if (at == n) at = step > 0 ? -1 : n;
    for (long i = 1; i <= n; ++i) {
        // The remainder of a negative number is negative in C++, hence the second one. With n = 3,
        // at = 0 and step = -1 the first try is (-1 % 3 + 3) % 3 = 2, the last view.
        NSView* candidate = views[static_cast<size_t>(((at + step * i) % n + n) % n)];
        // Back at the start after a full circle: no other view accepts the focus, so it stays.
        if (candidate == first_responder_) return;
        if (objc::send<objc::BOOL>(candidate, "acceptsFirstResponder")) {
            makeFirstResponder(candidate);
            return;
        }
    }
}

NSButton* NSWindow::standardWindowButton(NSWindowButton which) const {
    // The buttons exist for every window but are handed out only while it is titled. The bound
    // also keeps NSWindowFullScreenButton (7) from indexing past the three stored.
    if (!(style_mask_ & NSWindowStyleMaskTitled) || which > NSWindowZoomButton) return nullptr;
    return buttons_[which].get();
}

bool NSWindow::allowsAutomaticWindowTabbing() { return g_automatic_tabbing.load(); }
void NSWindow::setAllowsAutomaticWindowTabbing(bool allows) { g_automatic_tabbing.store(allows); }

void NSWindow::addChildWindow(NSWindow* child, NSWindowOrderingMode) {
    objc::message_sent("addChildWindow:ordered:");
    if (!child) return;
    child->parent_ = this;
    // Weak, so a parent does not keep its children alive. The ordering argument is not used.
    children_.emplace_back(child);
}

std::vector<NSWindow*> NSWindow::childWindows() const {
    std::vector<NSWindow*> out;
    for (const auto& c : children_) {
        id obj = c.load_retained();
        if (!obj) continue;
        out.push_back(static_cast<NSWindow*>(obj));
        // The result carries no references, so a caller that keeps a pointer has to retain it.
        // Children already destroyed are left out.
        obj->release();
    }
    return out;
}

// ---- screen ------------------------------------------------------------------------------------------
objc::Strong<NSScreen> NSWindow::screen() const {
    auto all = NSScreen::screens();
    objc::Strong<NSScreen> best;
    CGFloat best_area = 0;
    for (auto& s : all) {
        CGFloat a = CGRectIntersectionArea(s->frame(), frame_);
        // Strictly greater, so a screen without overlap never wins and the first of two equal ones
        // does. With 100 points of a window's width on one screen and 300 on the next, the second
        // is chosen.
        if (a > best_area) {
            best_area = a;
            best = s;
        }
    }
    if (best) return best;
    // Reached when the overlap is zero everywhere, as with a window of empty size. The comparisons
    // include the edges, so a corner exactly on a border counts.
    NSPoint top_left{frame_.origin.x, CGRectGetMaxY(frame_)};
    for (auto& s : all) {
        NSRect f = s->frame();
        if (top_left.x >= f.origin.x && top_left.x <= CGRectGetMaxX(f) && top_left.y >= f.origin.y &&
            top_left.y <= CGRectGetMaxY(f))
            return s;
    }
    return nullptr;
}

objc::Strong<NSScreen> NSWindow::screen_or_main() const {
    auto s = screen();
    return s ? s : NSScreen::mainScreen();
}

CGFloat NSWindow::backingScaleFactor() const {
    auto s = screen_or_main();
    return s ? s->backingScaleFactor() : 1.0;
}

// ---- ordering, key and main ------------------------------------------------------------------------
NSWindow* NSWindow::key_window() {
    auto& f = focus();
    std::lock_guard lock(f.mu);
    id obj = f.key.load_retained();
    if (!obj) return nullptr;
    obj->release();  // the caller does not own it; the window stays alive while it is key
    return static_cast<NSWindow*>(obj);
}

bool NSWindow::isKeyWindow() const {
    auto& f = focus();
    std::lock_guard lock(f.mu);
    return holds(f.key, this);
}

bool NSWindow::isMainWindow() const {
    auto& f = focus();
    std::lock_guard lock(f.mu);
    return holds(f.main, this);
}

void NSWindow::makeKeyWindow() {
    // Asked through the runtime so that a subclass's answer counts. On NO the present key window
    // keeps its status.
    if (!objc::send<objc::BOOL>(this, "canBecomeKeyWindow")) return;
    NSWindow* previous = key_window();
    if (previous == this) return;
    // The previous window's delegate may release it while hearing that it lost key status.
    objc::Strong<NSWindow> keep_previous = objc::Strong<NSWindow>::retain(previous);
    // Has to happen before the lock below: resign_key takes the same mutex and then calls the
    // delegate.
    if (previous) previous->resign_key();
    {
        auto& f = focus();
        std::lock_guard lock(f.mu);
        f.key = objc::WeakRef(this);
        // Main status moves only to a window that accepts it. Otherwise the former main window
        // stays main while this one is key.
        if (objc::send<objc::BOOL>(this, "canBecomeMainWindow")) f.main = objc::WeakRef(this);
    }
    // A window that becomes key without a first responder gives its initial one the focus.
    if (!first_responder_ && initial_first_responder_) makeFirstResponder(initial_first_responder_);
    // Sent after the lock is released, so the delegate may ask isKeyWindow and already gets YES.
    tell_delegate("windowDidBecomeKey:");
}

void NSWindow::resign_key() {
    {
        auto& f = focus();
        std::lock_guard lock(f.mu);
        // Does nothing for a window that is not key, so orderOut and miniaturize can call it
        // unconditionally, and the delegate hears only of a real loss.
        if (!holds(f.key, this)) return;
        f.key = objc::WeakRef();
    }
    tell_delegate("windowDidResignKey:");
}

void NSWindow::makeKeyAndOrderFront(id sender) {
    // Comes first, so the window is already visible when its delegate hears windowDidBecomeKey:.
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::orderFront(id) {
    // Showing a closed window that is still alive reopens it, after which close() works again.
    if (closed_) closed_ = false;
    visible_ = true;
}

void NSWindow::orderOut(id) {
    visible_ = false;
    // No other window is chosen to take over: key status stays empty until some window calls
    // makeKeyWindow. Main status is cleared below without a delegate message.
    resign_key();
    auto& f = focus();
    std::lock_guard lock(f.mu);
    if (holds(f.main, this)) f.main = objc::WeakRef();
}

void NSWindow::close() {
    if (closed_) return;
    // The release at the end may drop the last other reference; this one postpones destruction
    // until the method returns.
    auto keep = objc::Strong<NSWindow>::retain(this);
    tell_delegate("windowWillClose:");
    closed_ = true;
    closed_on_ = std::this_thread::get_id();
    orderOut(nullptr);
    // On by default. An owner that goes on using the window after closing it, or releases its own
    // reference itself, must first call setReleasedWhenClosed(false).
    if (released_when_closed_) release();
}

void NSWindow::miniaturize(id) {
    if (miniaturized_) return;
    miniaturized_ = true;
    visible_ = false;
    resign_key();
}

// Makes the window visible again but does not give back the key status that miniaturize took.
void NSWindow::deminiaturize(id) {
    if (!miniaturized_) return;
    miniaturized_ = false;
    visible_ = true;
}

bool NSWindow::isZoomed() const {
    if (!(style_mask_ & NSWindowStyleMaskResizable)) return false;
    auto s = screen_or_main();
    // Compares the exact rectangle, so moving a zoomed window by a single point makes it count as
    // not zoomed.
    return s && frame_ == s->visibleFrame();
}

void NSWindow::zoom(id) {
    if (!(style_mask_ & NSWindowStyleMaskResizable)) return;
    if (isZoomed()) {
        // Without a saved frame, as when setFrame placed the window exactly on the visible area,
        // it stays where it is.
        setFrame(user_frame_.value_or(frame_), true);
        return;
    }
    auto s = screen_or_main();
    if (!s) return;
    // Saved before setFrame replaces it; the next zoom: returns to it.
    user_frame_ = frame_;
    setFrame(s->visibleFrame(), true);
}

void NSWindow::invalidateCursorRectsForView(NSView* view) {
    if (!view) return;
    // Discards first, because resetCursorRects is the view's chance to add its rectangles anew. It
    // is sent through the runtime so that the view's own class answers.
    view->discardCursorRects();
    objc::send<void>(view, "resetCursorRects");
}

void NSWindow::performWindowDragWithEvent(const NSEvent* event) {
    objc::message_sent("performWindowDragWithEvent:");
    ++drags_;
    // Stores a copy, since the caller's event need not outlive the call. The drag is only
    // recorded; the frame does not move here.
    last_drag_event_ = event ? std::optional<NSEvent>(*event) : std::nullopt;
}

void NSWindow::sendEvent(const NSEvent& event) {
    // A handler may close and release the window during the event.
    auto keep = objc::Strong<NSWindow>::retain(this);
    // A click activates the application unless the window prevents activation or is a
    // non-activating panel (as its class, or a method exchanged on it, answers).
    if (event.type == NSEventTypeLeftMouseDown && !prevents_activation_ &&
        !objc::send<objc::BOOL>(this, "_isNonactivatingPanel"))
        NSApplication::sharedApplication()->activateIgnoringOtherApps(true);
    // Goes through the runtime rather than straight to send_event, so a subclass's or exchanged
    // sendEvent: sees the event first.
    objc::send<void, const NSEvent*>(this, "sendEvent:", &event);
}

NSResponder* NSWindow::responder() const { return responder_.get(); }

objc::Strong<NSWindow> NSWindow::window_with_number(std::int64_t number) {
    auto& d = directory();
    std::lock_guard lock(d.mu);
    auto it = d.windows.find(number);
    if (it == d.windows.end()) return nullptr;
    // load_retained already hands over a reference, so adopt takes it without adding another. The
    // caller can use the window after the lock is gone.
    return objc::Strong<NSWindow>::adopt(static_cast<NSWindow*>(it->second.load_retained()));
}

void NSWindow::performClose(id) {
    objc::SEL ask = objc::sel("windowShouldClose:");
    if (delegate_ && objc::object_respondsToSelector(delegate_, ask)) {
        auto keep = objc::Strong<NSWindow>::retain(this);
        // Unlike the messages of tell_delegate, this one passes the window itself. A direct call
        // to close() skips the question.
        if (!objc::send<objc::BOOL, id>(delegate_, ask, this)) return;
    }
    close();
}

void NSWindow::toggleFullScreen(id sender) { objc::send<void, id>(this, "toggleFullScreen:", sender); }

void NSWindow::finish_fullscreen_transition(bool entering) {
    // Cleared first, so a delegate told of the end may start the next toggle from inside that
    // message.
    fullscreen_transition_ = false;
    if (entering && fail_next_fullscreen_) {
        // The failure applies to one entry only. Mask and frame have not been touched yet, so only
        // the presentation options need restoring.
        fail_next_fullscreen_ = false;
        NSApplication::sharedApplication()->setPresentationOptions(options_before_fullscreen_);
        tell_delegate("windowDidFailToEnterFullScreen:");
        return;
    }
    if (entering) {
        // Taken now and not at the toggle, so a move made during the transition is the one
        // returned to.
        frame_before_fullscreen_ = frame_;
        style_mask_ |= NSWindowStyleMaskFullScreen;
        auto s = screen_or_main();
        // Uses the whole screen, where zoom: uses only its visible area. The mask is already set,
        // so a delegate told of the resize sees a fullscreen window.
        if (s) setFrame(s->frame(), true);
        tell_delegate("windowDidEnterFullScreen:");
    } else {
        style_mask_ &= ~NSWindowStyleMaskFullScreen;
        NSApplication::sharedApplication()->setPresentationOptions(options_before_fullscreen_);
        setFrame(frame_before_fullscreen_.value_or(frame_), true);
        frame_before_fullscreen_.reset();
        tell_delegate("windowDidExitFullScreen:");
    }
}

namespace {
struct DelayedSelector {
    // This reference keeps the window alive until the timer fires.
    objc::Strong<NSWindow> window;
    objc::SEL selector;
};
void delayed_selector_fired(CFRunLoopTimerRef timer, void* info) {
    // Takes over the object that performSelectorAfterDelay allocated, so it and its window
    // reference are freed when this function ends, after the message.
    std::unique_ptr<DelayedSelector> d(static_cast<DelayedSelector*>(info));
    CFRunLoopTimerInvalidate(timer);
    CFRunLoopRemoveTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    // Gives back the reference from CFRunLoopTimerCreate. The timer is taken out of the run loop
    // before the message, so nothing of it remains if the selector schedules another.
    CFRelease(timer);
    objc::send<void, id>(d->window.get(), d->selector, nullptr);
}
}  // namespace

void NSWindow::performSelectorAfterDelay(std::string_view selector, double delay) {
    auto* d = new DelayedSelector{objc::Strong<NSWindow>::retain(this), objc::sel(selector)};
    CFRunLoopTimerContext context;
    context.info = d;
    // An interval of 0 makes it fire once.
    auto* timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + delay, 0, 0, 0,
                                       &delayed_selector_fired, &context);
    // Goes to the main run loop whichever thread calls, so the selector runs on the main thread.
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
}

void NSWindow::screen_parameters_changed() {
    CGFloat s = backingScaleFactor();
    if (s == last_scale_) return;
    // Stored before the delegate is told, so a delegate that changes the frame in response is not
    // told again for the same factor. Moving from a screen of factor 1 to one of factor 2 sends
    // one message.
    last_scale_ = s;
    tell_delegate("windowDidChangeBackingProperties:");
}

std::vector<objc::Strong<NSWindow>> NSWindow::live_windows() {
    std::vector<objc::Strong<NSWindow>> out;
    auto& d = directory();
    std::lock_guard lock(d.mu);
    // Collects strong references under the lock, so the caller can work with the windows after it
    // is released. Hidden and closed windows are included as long as they live.
    for (auto& [number, ref] : d.windows)
        if (id obj = ref.load_retained()) out.push_back(objc::Strong<NSWindow>::adopt(static_cast<NSWindow*>(obj)));
    return out;
}

NSArray<objc::Strong<NSWindow>> NSApplication::windows() const {
    objc::message_sent("windows");
    return NSArray<objc::Strong<NSWindow>>{NSWindow::live_windows()};
}

objc::Strong<NSWindow> NSWindow::window_at_point(NSPoint point) {
    objc::Strong<NSWindow> best;
    for (auto& w : live_windows()) {
        // Skipping a window that ignores mouse events lets the point fall through to the one
        // beneath it.
        if (!w->visible_ || w->ignores_mouse_events_) continue;
        NSRect f = w->frame_;
        bool inside = point.x >= f.origin.x && point.x <= CGRectGetMaxX(f) && point.y >= f.origin.y &&
                      point.y <= CGRectGetMaxY(f);
        // The list runs from oldest to newest, so >= lets the newer window win a tie: of numbers 3
        // and 5 on level 0 it picks 5, but number 2 on level 1 beats both.
        if (inside && (!best || w->level_ >= best->level_)) best = w;
    }
    return best;
}

// What tests read back of a window.
struct WindowProbe {
    static bool closed(const NSWindow& w) { return w.closed_; }
    static std::thread::id closed_on(const NSWindow& w) { return w.closed_on_; }
    static int drags(const NSWindow& w) { return w.drags_; }
    static const std::optional<NSEvent>& last_drag(const NSWindow& w) { return w.last_drag_event_; }
    static int centers(const NSWindow& w) { return w.center_calls_; }
    // Stays armed until the next entry into fullscreen finishes; leaving fullscreen does not use
    // it up.
    static void fail_next_fullscreen(NSWindow& w) { w.fail_next_fullscreen_ = true; }
};

namespace internal {
bool is_closed(const NSWindow& window) { return WindowProbe::closed(window); }
std::thread::id closed_on_thread(const NSWindow& window) { return WindowProbe::closed_on(window); }
int window_drags(const NSWindow& window) { return WindowProbe::drags(window); }
int center_calls(const NSWindow& window) { return WindowProbe::centers(window); }
void fail_next_fullscreen_entry(NSWindow& window) { WindowProbe::fail_next_fullscreen(window); }
}  // namespace internal

namespace testing {
// Returns a copy, where the probe gives a reference into the window, so the result may outlive it.
std::optional<NSEvent> last_window_drag_event(const NSWindow& window) { return WindowProbe::last_drag(window); }
}  // namespace testing

}  // namespace macos
