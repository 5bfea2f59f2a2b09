#pragma once
// AppKit's NSWindow. The messages a run-time subclass may override or another library may
// exchange (initWithContentRect:styleMask:backing:defer:, canBecomeKeyWindow,
// canBecomeMainWindow, _isNonactivatingPanel, sendEvent:, dealloc) go through the object
// runtime; everything else is a plain member. The window tells its delegate about moves, resizes,
// key changes and closing by the delegate messages, when the delegate answers them.
// Windows are main-thread objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/appkit/view.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

using NSWindowStyleMask = std::uint64_t;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 8;
inline constexpr NSWindowStyleMask NSWindowStyleMaskFullScreen = 0x4000;
inline constexpr NSWindowStyleMask NSWindowStyleMaskFullSizeContentView = 0x8000;

using NSWindowLevel = std::int64_t;
using NSBackingStoreType = std::uint64_t;
inline constexpr NSBackingStoreType NSBackingStoreBuffered = 2;

using NSWindowButton = std::uint64_t;
inline constexpr NSWindowButton NSWindowCloseButton = 0;
inline constexpr NSWindowButton NSWindowMiniaturizeButton = 1;
inline constexpr NSWindowButton NSWindowZoomButton = 2;
inline constexpr NSWindowButton NSWindowFullScreenButton = 7;

using NSWindowCollectionBehavior = std::uint64_t;
using NSWindowSharingType = std::uint64_t;
inline constexpr NSWindowSharingType NSWindowSharingNone = 0;
inline constexpr NSWindowSharingType NSWindowSharingReadOnly = 1;
using NSWindowTitleVisibility = std::int64_t;
using NSWindowOrderingMode = std::int64_t;
inline constexpr NSWindowOrderingMode NSWindowAbove = 1;

inline constexpr std::string_view NSFilenamesPboardType = "NSFilenamesPboardType";

// The height of a title bar, in points.
inline constexpr CGFloat kTitleBarHeight = 28;

struct NSColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const NSColor&) const = default;
    static NSColor colorWithRed(double r, double g, double b, double a) { return {r, g, b, a}; }
    static NSColor clearColor() { return {0, 0, 0, 0}; }
    static NSColor colorWithWhite_alpha(double white, double alpha) {
        objc::message_sent("colorWithWhite:alpha:");
        return {white, white, white, alpha};
    }
    static NSColor systemBlueColor() { return {0.0, 0.478, 1.0, 1.0}; }
    static NSColor systemRedColor() { return {1.0, 0.231, 0.188, 1.0}; }
    static NSColor systemYellowColor() { return {1.0, 0.8, 0.0, 1.0}; }
    // Makes it the colour that drawing fills with (dock_tile.cpp).
    void set() const;
};

class NSResponder;
struct WindowResponder;

class NSWindow : public objc::Object {
public:
    static objc::Class* class_object();

    // ---- frame and content (AppKit screen coordinates) ----
    NSRect frame() const { return frame_; }
    NSRect contentRectForFrameRect(NSRect frame) const;
    NSRect frameRectForContentRect(NSRect content) const;
    void setFrame(NSRect frame, bool display);
    void setFrame(NSRect frame, bool display, bool animate);
    void setFrameOrigin(NSPoint origin);
    void setFrameTopLeftPoint(NSPoint point);
    // Keeps the top-left corner where it is.
    void setContentSize(NSSize size);
    void center();
    NSSize minSize() const { return min_size_; }
    void setMinSize(NSSize size) { min_size_ = size; }
    NSSize maxSize() const { return max_size_; }
    void setMaxSize(NSSize size) { max_size_ = size; }
    std::optional<NSSize> resizeIncrements() const { return resize_increments_; }
    void setResizeIncrements(NSSize size) { resize_increments_ = size; }

    NSWindowStyleMask styleMask() const { return style_mask_; }
    void setStyleMask(NSWindowStyleMask mask);

    NSView* contentView() const { return content_view_.get(); }
    void setContentView(NSView* view);
    NSView* initialFirstResponder() const { return initial_first_responder_; }
    void setInitialFirstResponder(NSView* view) { initial_first_responder_ = view; }
    objc::id firstResponder() const { return first_responder_; }
    bool makeFirstResponder(objc::id responder);
    template <class T>
    bool makeFirstResponder(const objc::Strong<T>& responder) {
        return makeFirstResponder(static_cast<objc::id>(responder.get()));
    }
    // Moves the focus to the next (previous) view of the window that accepts it, in view order,
    // wrapping around; stays when there is none.
    void selectNextKeyView(objc::id sender);
    void selectPreviousKeyView(objc::id sender);
    // The close, miniaturize and zoom buttons of a titled window; nullptr otherwise.
    NSButton* standardWindowButton(NSWindowButton which) const;

    // ---- attributes ----
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    NSWindowLevel level() const { return level_; }
    void setLevel(NSWindowLevel level) { level_ = level; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool hasShadow() const { return has_shadow_; }
    void setHasShadow(bool has) { has_shadow_ = has; }
    bool ignoresMouseEvents() const { return ignores_mouse_events_; }
    void setIgnoresMouseEvents(bool ignores) { ignores_mouse_events_ = ignores; }
    std::optional<NSColor> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<NSColor> color) { background_ = color; }
    bool isReleasedWhenClosed() const { return released_when_closed_; }
    void setReleasedWhenClosed(bool released) { released_when_closed_ = released; }
    bool acceptsMouseMovedEvents() const { return accepts_mouse_moved_; }
    void setAcceptsMouseMovedEvents(bool accepts) { accepts_mouse_moved_ = accepts; }
    bool titlebarAppearsTransparent() const { return titlebar_transparent_; }
    void setTitlebarAppearsTransparent(bool transparent) { titlebar_transparent_ = transparent; }
    NSWindowTitleVisibility titleVisibility() const { return title_visibility_; }
    void setTitleVisibility(NSWindowTitleVisibility visibility) {
        objc::message_sent("setTitleVisibility:");
        title_visibility_ = visibility;
    }
    bool isMovableByWindowBackground() const { return movable_by_background_; }
    void setMovableByWindowBackground(bool movable) { movable_by_background_ = movable; }
    NSWindowSharingType sharingType() const { return sharing_type_; }
    void setSharingType(NSWindowSharingType type) { sharing_type_ = type; }
    NSWindowCollectionBehavior collectionBehavior() const { return collection_behavior_; }
    void setCollectionBehavior(NSWindowCollectionBehavior b) { collection_behavior_ = b; }
    // Left out of the Window menu and of the Dock icon's list of windows.
    bool isExcludedFromWindowsMenu() const { return excluded_from_windows_menu_; }
    void setExcludedFromWindowsMenu(bool excluded) { excluded_from_windows_menu_ = excluded; }
    const std::optional<std::string>& tabbingIdentifier() const { return tabbing_identifier_; }
    void setTabbingIdentifier(std::string identifier) { tabbing_identifier_ = std::move(identifier); }
    static bool allowsAutomaticWindowTabbing();
    static void setAllowsAutomaticWindowTabbing(bool allows);
    void registerForDraggedTypes(const NSArray<std::string>& types) {
        objc::message_sent("registerForDraggedTypes:");
        dragged_types_ = types.objects;
    }
    const std::vector<std::string>& registered_dragged_types() const { return dragged_types_; }

    void addChildWindow(NSWindow* child, NSWindowOrderingMode ordered);
    NSWindow* parentWindow() const { return parent_; }
    std::vector<NSWindow*> childWindows() const;

    // The window's delegate (not owned).
    objc::id delegate() const { return delegate_; }
    void setDelegate(objc::id delegate) { delegate_ = delegate; }

    // ---- screen ----
    // The screen holding the largest part of the window, else the one holding its top-left
    // corner; none when the window lies on no screen.
    objc::Strong<NSScreen> screen() const;
    // Its screen's factor, else the main screen's, else 1.
    CGFloat backingScaleFactor() const;
    // A number that no other window of the process ever had; also the object runtime's message
    // windowNumber.
    std::int64_t windowNumber() const { return number_; }

    // ---- ordering, key and main ----
    void makeKeyAndOrderFront(objc::id sender);
    void orderFront(objc::id sender);
    void orderOut(objc::id sender);
    bool isVisible() const { return visible_; }
    bool isKeyWindow() const;
    bool isMainWindow() const;
    void makeKeyWindow();
    void close();
    void miniaturize(objc::id sender);
    void deminiaturize(objc::id sender);
    bool isMiniaturized() const { return miniaturized_; }
    void zoom(objc::id sender);
    bool isZoomed() const;
    void invalidateCursorRectsForView(NSView* view);
    // Hiding and activation. The private activation switch (_setPreventsActivation:,
    // _preventsActivation) and setAllowsCursorRectsWhenInactive:, setHidesOnDeactivate: and
    // setCanHide: are also messages of the object runtime, which a system may lack.
    bool hidesOnDeactivate() const { return hides_on_deactivate_; }
    void setHidesOnDeactivate(bool hides) { hides_on_deactivate_ = hides; }
    bool canHide() const { return can_hide_; }
    void setCanHide(bool can) { can_hide_ = can; }
    bool allowsCursorRectsWhenInactive() const { return cursor_rects_when_inactive_; }
    void setAllowsCursorRectsWhenInactive(bool allows) { cursor_rects_when_inactive_ = allows; }
    // A window that prevents activation, like one that answers _isNonactivatingPanel with YES,
    // takes a click without activating the application.
    bool preventsActivation() const { return prevents_activation_; }
    void setPreventsActivation(bool prevents) { prevents_activation_ = prevents; }
    void performWindowDragWithEvent(const NSEvent* event);
    bool isMovable() const { return movable_; }
    void setMovable(bool movable) { movable_ = movable; }

    // The close button: asks the delegate's windowShouldClose: (when it answers it) and closes
    // only on YES.
    void performClose(objc::id sender);
    // Enters or leaves the system's fullscreen space (through the object runtime). Entering tells
    // the delegate window:willUseFullScreenPresentationOptions: and windowWillEnterFullScreen: at
    // once; the window fills its screen and windowDidEnterFullScreen: follows in a later turn of
    // the main run loop (on the main queue), as the animation ends. Leaving mirrors it with
    // windowWillExitFullScreen: and windowDidExitFullScreen:, back to the frame it had before. A
    // toggle during a transition is ignored.
    void toggleFullScreen(objc::id sender);
    bool in_fullscreen_transition() const { return fullscreen_transition_; }
    // performSelector:withObject:afterDelay: with a nil object: the selector is sent on the main
    // run loop once the delay has passed, the window kept alive until then.
    void performSelectorAfterDelay(std::string_view selector, double delay);

    static NSWindow* key_window();
    // The live window with that number, or none.
    static objc::Strong<NSWindow> window_with_number(std::int64_t number);
    // Every live window, oldest first.
    static std::vector<objc::Strong<NSWindow>> live_windows();
    // The visible window under a point (AppKit screen coordinates) that takes mouse events: the
    // highest level, then the newest; none when there is none.
    static objc::Strong<NSWindow> window_at_point(NSPoint point);
    // The screen configuration changed (or the window moved, setFrame:): a window whose backing
    // scale factor changed tells its delegate windowDidChangeBackingProperties:.
    void screen_parameters_changed();
    // Hands an event to the window as the application does: the window's sendEvent:.
    void sendEvent(const NSEvent& event);
    // What the application routes this window's events to.
    NSResponder* responder() const;

protected:
    explicit NSWindow(objc::Class* cls);
    ~NSWindow() override;
    friend objc::Object* make_window_instance(objc::Class*);
    friend struct WindowClassImpl;
    friend struct WindowProbe;

private:
    void tell_delegate(std::string_view selector);
    void finish_fullscreen_transition(bool entering);
    void layout_views();
    void resign_key();
    void select_key_view(int step);
    // The window's screen, else the main screen; none without any screen.
    objc::Strong<NSScreen> screen_or_main() const;

    std::int64_t number_;
    NSRect frame_;
    NSWindowStyleMask style_mask_ = NSWindowStyleMaskTitled;
    NSSize min_size_;
    NSSize max_size_{3.4028234663852886e38, 3.4028234663852886e38};
    std::optional<NSSize> resize_increments_;
    objc::Strong<NSView> theme_frame_;
    objc::Strong<NSView> titlebar_container_;
    objc::Strong<NSView> titlebar_view_;
    std::vector<objc::Strong<NSButton>> buttons_;  // close, miniaturize, zoom
    objc::Strong<NSView> content_view_;
    NSView* initial_first_responder_ = nullptr;
    objc::id first_responder_ = nullptr;
    std::string title_;
    NSWindowLevel level_ = 0;
    bool opaque_ = true;
    bool has_shadow_ = true;
    bool ignores_mouse_events_ = false;
    std::optional<NSColor> background_;
    bool released_when_closed_ = true;
    bool accepts_mouse_moved_ = false;
    bool titlebar_transparent_ = false;
    NSWindowTitleVisibility title_visibility_ = 0;
    bool movable_by_background_ = false;
    NSWindowSharingType sharing_type_ = NSWindowSharingReadOnly;
    NSWindowCollectionBehavior collection_behavior_ = 0;
    bool excluded_from_windows_menu_ = false;
    std::optional<std::string> tabbing_identifier_;
    std::vector<std::string> dragged_types_;
    NSWindow* parent_ = nullptr;
    std::vector<objc::WeakRef> children_;
    objc::id delegate_ = nullptr;
    bool visible_ = false;
    bool miniaturized_ = false;
    std::optional<NSRect> user_frame_;  // the frame to return to after zoom:
    bool closed_ = false;
    bool hides_on_deactivate_ = false;
    bool can_hide_ = true;
    bool cursor_rects_when_inactive_ = false;
    bool prevents_activation_ = false;
    std::thread::id closed_on_;
    int drags_ = 0;
    std::optional<NSEvent> last_drag_event_;
    int center_calls_ = 0;
    bool movable_ = true;
    bool fullscreen_transition_ = false;
    bool fail_next_fullscreen_ = false;
    std::optional<NSRect> frame_before_fullscreen_;
    std::uint64_t options_before_fullscreen_ = 0;
    CGFloat last_scale_ = 0;
    std::unique_ptr<WindowResponder> responder_;
};

namespace detail {
void register_window_classes();
}

}  // namespace macos
