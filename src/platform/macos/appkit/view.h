#pragma once
// AppKit's NSResponder, NSView and NSButton. A view's own behaviour that subclasses may override
// (drawRect:, viewDidMoveToWindow, resetCursorRects, the responder messages) is sent through the
// object runtime; the geometry and flags are plain members. Views are main-thread objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

class NSWindow;

inline constexpr std::string_view NSViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";

// The tag addTrackingRect:owner:userData:assumeInside: answers.
using NSTrackingRectTag = std::intptr_t;

class NSView : public objc::Object {
public:
    static objc::Class* class_object();
    // A new view of class cls (NSView or a subclass), sent alloc and then initWithFrame: with the
    // frame.
    static objc::Strong<NSView> alloc_init(objc::Class* cls, NSRect frame);

    NSRect frame() const { return frame_; }
    // Posts NSViewFrameDidChangeNotification when the frame changed and the view posts them.
    void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);
    NSRect bounds() const { return NSMakeRect(0, 0, frame_.size.width, frame_.size.height); }
    NSRect visibleRect() const { return bounds(); }

    NSView* superview() const { return superview_; }
    // The subviews message: an array of the subviews as they are now.
    NSArray<objc::Strong<NSView>> subviews() const {
        objc::message_sent("subviews");
        return NSArray<objc::Strong<NSView>>{subviews_};
    }
    void addSubview(NSView* view);
    void removeFromSuperview();
    // The window the view is in (not owned); nullptr when in none.
    NSWindow* window() const { return window_; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool wantsLayer() const { return wants_layer_; }
    void setWantsLayer(bool wants) { wants_layer_ = wants; }
    bool wantsBestResolutionOpenGLSurface() const { return wants_best_resolution_; }
    void setWantsBestResolutionOpenGLSurface(bool wants) { wants_best_resolution_ = wants; }
    bool postsFrameChangedNotifications() const { return posts_frame_changes_; }
    void setPostsFrameChangedNotifications(bool posts) { posts_frame_changes_ = posts; }

    NSTrackingRectTag addTrackingRect(NSRect rect, objc::id owner, void* user_data, bool assume_inside);
    void removeTrackingRect(NSTrackingRectTag tag);
    struct TrackingRect {
        NSTrackingRectTag tag;
        NSRect rect;
        objc::id owner;
        bool inside;  // where the window server last saw the pointer
    };
    const std::vector<TrackingRect>& tracking_rects() const { return tracking_rects_; }
    // The window server's record of the pointer being inside a rectangle or not.
    void set_tracking_inside(NSTrackingRectTag tag, bool inside);

    // A point of the view `from` (nil: of the window) in this view's coordinates.
    NSPoint convertPoint(NSPoint point, const NSView* from) const;

    // Cursor rectangles; the cursor is retained while the rectangle exists.
    void addCursorRect(NSRect rect, objc::id cursor);
    void discardCursorRects();
    struct CursorRect {
        NSRect rect;
        objc::Strong<objc::Object> cursor;
    };
    const std::vector<CursorRect>& cursor_rects() const { return cursor_rects_; }

    void setNeedsDisplay(bool needs) { needs_display_ = needs; }
    bool needsDisplay() const { return needs_display_; }
    // Draws now: sends drawRect: with the bounds to the view, then to its subviews.
    void display();

    // Called by a window that takes the view in (or lets it go).
    void set_window(NSWindow* window);

protected:
    explicit NSView(objc::Class* cls) : objc::Object(cls) {}
    ~NSView() override;
    friend objc::Object* make_view_instance(objc::Class*);

private:
    NSRect frame_;
    NSView* superview_ = nullptr;
    std::vector<objc::Strong<NSView>> subviews_;
    NSWindow* window_ = nullptr;
    bool hidden_ = false;
    bool wants_layer_ = false;
    bool wants_best_resolution_ = false;
    bool posts_frame_changes_ = false;
    bool needs_display_ = false;
    NSTrackingRectTag next_tag_ = 1;
    std::vector<TrackingRect> tracking_rects_;
    std::vector<CursorRect> cursor_rects_;
};

// The window's standard buttons are NSButtons.
class NSButton : public NSView {
public:
    static objc::Class* class_object();
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    explicit NSButton(objc::Class* cls) : NSView(cls) {}
    friend objc::Object* make_button_instance(objc::Class*);
    bool enabled_ = true;
};

struct InputMethodSession;

// The text input context of a client view; initWithClient: sets the client (not retained).
// handleEvent: and discardMarkedText hand key-downs to the current input source and drop what it
// composes (text_input.cpp).
class NSTextInputContext : public objc::Object {
public:
    static objc::Class* class_object();
    objc::id client() const { return client_; }
    // Where the input method shows its candidate window (AppKit screen coordinates), while it
    // composes; none otherwise.
    std::optional<NSRect> candidateWindowFrame() const;

private:
    explicit NSTextInputContext(objc::Class* cls);
    friend objc::Object* make_input_context_instance(objc::Class*);
    friend struct InputContextImpl;
    friend struct InputMethodDriver;
    objc::id client_ = nullptr;
    std::shared_ptr<InputMethodSession> session_;
};

// The AppKit version the stand-in reports (a release after layer-backed views became the norm).
inline constexpr double NSAppKitVersionNumber = 2299.0;

namespace detail {
void register_view_classes();
}

}  // namespace macos
