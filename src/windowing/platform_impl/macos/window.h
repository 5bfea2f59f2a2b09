#pragma once
// The window object: an AppKit window of the layer's class KeshWindow with its content view
// (KeshView) and delegate (KeshWindowDelegate), created with every attribute applied, and the
// operations that read and change its geometry and state.
//
// Every operation runs on the main thread unless it says otherwise. Three ways lead there: most
// operations send their AppKit messages directly; showing, hiding, focusing, closing and the
// synchronous style change run inline on the main thread and, from another thread, wait on the
// main queue; the level, click-through, content-size, frame-position, title, deferred style and
// maximize changes are always submitted to the main queue and take effect in submission order in
// a later turn of the main run loop.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/objc/objc_runtime.h"
#include "support/expected.h"
#include "windowing/cursor_icon.h"
#include "windowing/dpi.h"
#include "windowing/error.h"
#include "windowing/platform_impl/macos/monitor.h"
#include "windowing/platform_impl/macos/progress_bar.h"
#include "windowing/window.h"
#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {

struct CursorStateCell;

// The attributes only this platform has.
struct PlatformSpecificWindowBuilderAttributes {
    objc::Strong<macos::NSWindow> parent_window;
    std::optional<dpi::PointSize> resize_increments;
    std::optional<std::string> tabbing_identifier;
    std::optional<dpi::UnitPosition> traffic_light_inset;
    bool movable_by_window_background = false;
    bool titlebar_transparent = false;
    bool title_hidden = false;
    bool titlebar_hidden = false;
    bool titlebar_buttons_hidden = false;
    bool fullsize_content_view = false;
    bool disallow_hidpi = false;
    bool has_shadow = true;
    bool automatic_tabbing = true;
};
using MacOSWindowAttributes = PlatformSpecificWindowBuilderAttributes;

// The window's mutable state; one mutex guards all of it.
struct WindowSharedState {
    bool resizable = true;
    std::optional<window::Fullscreen> fullscreen;
    bool in_fullscreen_transition = false;
    std::optional<std::optional<window::Fullscreen>> pending_fullscreen;
    bool maximized = false;
    std::optional<macos::NSRect> standard_frame;
    bool simple_fullscreen = false;
    std::optional<std::uint64_t> saved_style_mask;
    std::optional<std::uint64_t> saved_presentation_options;
    window::Theme current_theme = window::Theme::Light;
};

struct SharedStateCell {
    std::mutex mutex;
    WindowSharedState state;
};

// Holds a window's shared state locked, bracketed by the trace records "Locked shared state in
// `op`" and "Unlocked shared state in `op`".
class SharedStateLock {
public:
    SharedStateLock(SharedStateCell& cell, std::string_view op,
                    std::string_view target = "kesh::platform_impl::platform::window");
    ~SharedStateLock();
    SharedStateLock(const SharedStateLock&) = delete;
    SharedStateLock& operator=(const SharedStateLock&) = delete;
    WindowSharedState* operator->() { return &cell_.state; }
    WindowSharedState& operator*() { return cell_.state; }

private:
    SharedStateCell& cell_;
    std::string op_;
    std::string target_;
    std::unique_lock<std::mutex> lock_;
};

// A window's id: its AppKit window's number, which the process never gives to another window,
// so an id in an event still queued for a closed window can never name a later one.
window::WindowId window_id_of(const macos::NSWindow* ns_window);

// The level numbers passed to setLevel:.
inline constexpr macos::NSWindowLevel kLevelNormal = 0;
inline constexpr macos::NSWindowLevel kLevelAlwaysOnTop = 5;
inline constexpr macos::NSWindowLevel kLevelAlwaysOnBottom = -1;

class UnownedWindow {
public:
    using Created = std::pair<std::shared_ptr<UnownedWindow>, objc::Strong<objc::Object>>;
    // Creates a window on the main thread (elsewhere the program stops). Gives the window object
    // and its delegate, which the caller keeps together in a window::Window.
    static support::Expected<Created, error::OsError> create(window::WindowCreationAttributes attributes,
                                                             PlatformSpecificWindowBuilderAttributes platform);
    ~UnownedWindow();
    UnownedWindow(const UnownedWindow&) = delete;
    UnownedWindow& operator=(const UnownedWindow&) = delete;

    window::WindowId id() const { return window_id_of(ns_window.get()); }
    double scale_factor() const { return ns_window->backingScaleFactor(); }

    // ---- geometry ----
    dpi::PixelSize<std::uint32_t> inner_size() const;
    dpi::PixelSize<std::uint32_t> outer_size() const;
    support::Expected<dpi::PixelPosition<std::int32_t>, error::NotSupportedError> inner_position() const;
    support::Expected<dpi::PixelPosition<std::int32_t>, error::NotSupportedError> outer_position() const;
    void set_inner_size(dpi::UnitSize size);         // deferred
    void set_outer_position(dpi::UnitPosition pos);  // deferred
    void set_min_inner_size(std::optional<dpi::UnitSize> size);
    void set_max_inner_size(std::optional<dpi::UnitSize> size);
    void set_inner_size_constraints(const window::WindowSizeConstraints& constraints);

    // ---- the application's Dock tile (the window itself plays no part) ----
    void set_badge_label(const std::optional<std::string>& label);
    void set_progress_bar(const progress_bar::ProgressBarState& request);

    // ---- state ----
    bool is_zoomed() const;
    void set_maximized(bool maximized);  // decided now, applied deferred
    void set_minimized(bool minimized);
    void set_visible(bool visible);                    // inline or wait
    void set_focus();                                  // inline or wait
    void set_level_async(macos::NSWindowLevel level);  // deferred
    void set_ignore_mouse_events(bool ignore);         // deferred
    void request_redraw();                             // any thread
    void request_user_attention(std::optional<window::UserAttentionType> kind);
    std::string title() const;
    void set_title(std::string_view title);  // deferred

    void set_style_mask_sync(std::uint64_t mask);
    void set_style_mask_async(std::uint64_t mask);
    std::optional<MonitorHandle> current_monitor() const;

    // ---- style, appearance and cursor ----
    void set_resizable(bool resizable);
    void set_decorations(bool decorations);  // the style change is deferred
    void set_closable(bool closable);
    void set_minimizable(bool minimizable);
    void set_maximizable(bool maximizable);
    bool is_maximizable() const;
    void set_fullsize_content_view(bool on);
    void set_traffic_light_inset(dpi::UnitPosition inset);
    window::Theme theme() const;
    void set_theme(std::optional<window::Theme> theme);
    void set_background_color(std::optional<window::Color> color);
    // Starts a system window drag with the event being handled; an error when there is none.
    support::Expected<void, error::OsError> drag_window();
    void set_cursor_icon(window::CursorIcon icon);
    void set_cursor_visible(bool visible);
    // Puts the pointer at a point of the content area.
    support::Expected<void, error::OsError> set_cursor_position(dpi::UnitPosition position);

    // ---- fullscreen ----
    void set_fullscreen(std::optional<window::Fullscreen> fullscreen);
    std::optional<window::Fullscreen> fullscreen() const;
    void set_simple_fullscreen(bool on);
    // The window's style and maximized state back as they were before fullscreen.
    void restore_state_from_fullscreen();

    const objc::Strong<macos::NSWindow> ns_window;
    const objc::Strong<macos::NSView> ns_view;
    const objc::Strong<objc::Object> input_context;
    const std::shared_ptr<SharedStateCell> shared_state;
    const std::weak_ptr<CursorStateCell> cursor_state;
    const bool transparent;
    std::atomic<bool> decorations;

    UnownedWindow(objc::Strong<macos::NSWindow> ns_window, objc::Strong<macos::NSView> ns_view,
                  objc::Strong<objc::Object> input_context, std::shared_ptr<SharedStateCell> shared_state,
                  std::weak_ptr<CursorStateCell> cursor_state, bool transparent, bool decorations);
};

// The first monitor whose pixel rectangle holds the position; its screen, or none.
objc::Strong<macos::NSScreen> screen_from_position(dpi::UnitPosition position);

// The size limits of the content area, in points, turned into frame limits. A minimum larger
// than the frame grows it, a maximum smaller shrinks it, keeping the top edge in place.
void set_min_inner_size(macos::NSWindow* window, dpi::PointSize size);
void set_max_inner_size(macos::NSWindow* window, dpi::PointSize size);
// What an absent lower or upper size limit stands for.
inline constexpr double kNoMinimum = std::numeric_limits<double>::lowest();
inline constexpr double kNoMaximum = std::numeric_limits<double>::max();

// The main display's height: AppKit's y axis runs upwards from its bottom edge.
double main_display_height();

// Shows the window on every workspace, or only on its own.
void apply_visible_on_all_workspaces(macos::NSWindow* window, bool visible);

// The application's theme, and setting the application's appearance.
window::Theme get_ns_theme();
void set_ns_theme(std::optional<window::Theme> theme);

// Where the pointer is, in pixels of the main display from its top-left corner.
dpi::PixelPosition<double> cursor_position();

// The known AppKit style flags; clearing a flag keeps only these.
inline constexpr std::uint64_t kKnownStyleFlags = 0xF1DF;

// The class of every window, declared once per process.
objc::Class* window_class();

}  // namespace kesh::platform_impl::platform
