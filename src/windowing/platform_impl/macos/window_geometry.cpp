// The geometry and state operations of the window object.

#include "platform/macos/appkit/application.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/util/async.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr double kFloatMax = 3.4028234663852886e38;
constexpr std::uint64_t kTitledResizable = macos::NSWindowStyleMaskTitled | macos::NSWindowStyleMaskResizable;

// AppKit measures y upwards from the bottom of the main display, the result downwards from its
// top. On a display 900 points high, a frame at y 100 with height 600 has its top edge at 700, so
// it lies 200 points down, or 400 pixels at scale 2.
dpi::PixelPosition<std::int32_t> top_left_in_pixels(macos::NSRect r, double s) {
    return dpi::to_pixels<std::int32_t>(
        dpi::PointPosition{r.origin.x, main_display_height() - (r.origin.y + r.size.height)}, s);
}

enum class Limit { Min, Max };

// The limit is given for the content but AppKit holds it for the whole frame, so the frame's extra
// width and height are added. With a frame of 800 by 628 around content of 800 by 600, a minimum
// of 400 by 300 becomes 400 by 328.
void set_size_limit(macos::NSWindow* window, dpi::PointSize size, Limit limit) {
    macos::NSRect f = window->frame();
    macos::NSRect c = window->contentRectForFrameRect(window->frame());
    double width = size.width + (f.size.width - c.size.width);
    double height = size.height + (f.size.height - c.size.height);
    if (limit == Limit::Min)
        window->setMinSize(macos::NSSize{width, height});
    else
        window->setMaxSize(macos::NSSize{width, height});
    // Setting a limit does not resize the window, so one already past it is brought to the bound
    // below; a size equal to the bound stays.
    auto beyond = [&](double current, double bound) { return limit == Limit::Min ? current < bound : current > bound; };
    if (beyond(f.size.width, width)) {
        f.size.width = width;
        window->setFrame(f, false);
    }
    // The origin is the bottom-left corner, so a height change alone would move the top edge. A
    // frame at y 100, 200 high, raised to 300 gets y 0, and its top stays at 300.
    if (beyond(f.size.height, height)) {
        f.origin.y += f.size.height - height;  // the top edge stays where it was
        f.size.height = height;
        window->setFrame(f, false);
    }
}

// The deferred part of set_maximized, on the main thread with the shared state still there.
void maximize_step(const objc::Strong<macos::NSWindow>& w, bool is_zoomed, bool maximized, SharedStateCell& cell) {
    SharedStateLock state(cell, "set_maximized", "kesh::platform_impl::platform::util::r#async");
    // A zoomed frame is not saved, as it would replace the size to go back to.
    if (!is_zoomed) state->standard_frame = w->frame();
    // Recorded before the fullscreen check, since restore_state_from_fullscreen reads it on the
    // way out.
    state->maximized = maximized;
    std::uint64_t mask = w->styleMask();
    if (state->fullscreen) return;  // leaving fullscreen applies `maximized`
    if ((mask & kTitledResizable) == kTitledResizable) {
        w->zoom(nullptr);
        return;
    }
    macos::NSRect frame;
    if (maximized) {
        auto screen = macos::NSScreen::mainScreen();
        if (!screen) return;  // no screen to fill: the frame stays as it is
        frame = screen->visibleFrame();
    } else {
        // With no frame saved, the window gets 800 by 600 points at (50, 50).
        frame = state->standard_frame.value_or(macos::NSMakeRect(50, 50, 800, 600));
    }
    w->setFrame(frame, false, true);
}

}  // namespace

void set_min_inner_size(macos::NSWindow* window, dpi::PointSize size) { set_size_limit(window, size, Limit::Min); }
void set_max_inner_size(macos::NSWindow* window, dpi::PointSize size) { set_size_limit(window, size, Limit::Max); }

dpi::PixelSize<std::uint32_t> UnownedWindow::inner_size() const {
    macos::NSSize size = ns_view->frame().size;
    return dpi::to_pixels<std::uint32_t>(dpi::PointSize{size.width, size.height}, scale_factor());
}

dpi::PixelSize<std::uint32_t> UnownedWindow::outer_size() const {
    macos::NSSize size = ns_window->frame().size;
    return dpi::to_pixels<std::uint32_t>(dpi::PointSize{size.width, size.height}, scale_factor());
}

support::Expected<dpi::PixelPosition<std::int32_t>, error::NotSupportedError> UnownedWindow::inner_position() const {
    return top_left_in_pixels(ns_window->contentRectForFrameRect(ns_window->frame()), scale_factor());
}

support::Expected<dpi::PixelPosition<std::int32_t>, error::NotSupportedError> UnownedWindow::outer_position() const {
    return top_left_in_pixels(ns_window->frame(), scale_factor());
}

void UnownedWindow::set_inner_size(dpi::UnitSize size) {
    util::set_content_size_async(ns_window, size.to_points(scale_factor()));
}

// The reverse of top_left_in_pixels: with a main display 900 points high, a y of 200 points puts
// the window's top edge at 700 in AppKit's coordinates.
void UnownedWindow::set_outer_position(dpi::UnitPosition position) {
    dpi::PointPosition p = position.to_points(scale_factor());
    util::set_frame_top_left_point_async(ns_window, macos::NSPoint{p.x, main_display_height() - p.y});
}

// An absent size becomes zero content, which lifts an earlier minimum: the bound is then just the
// decorations.
void UnownedWindow::set_min_inner_size(std::optional<dpi::UnitSize> size) {
    dpi::PointSize points = size ? size->to_points(scale_factor()) : dpi::PointSize{0, 0};
    platform::set_min_inner_size(ns_window.get(), points);
}

void UnownedWindow::set_max_inner_size(std::optional<dpi::UnitSize> size) {
    dpi::PointSize points = size ? size->to_points(scale_factor()) : dpi::PointSize{kFloatMax, kFloatMax};
    platform::set_max_inner_size(ns_window.get(), points);
}

// The four sides are independent: an absent one gets the no-limit value, which replaces an earlier
// limit on that side.
void UnownedWindow::set_inner_size_constraints(const window::WindowSizeConstraints& k) {
    double s = scale_factor();
    auto points = [&](const std::optional<dpi::UnitLength>& l, double absent) { return l ? l->to_points(s) : absent; };
    platform::set_min_inner_size(ns_window.get(), {points(k.min_width, kNoMinimum), points(k.min_height, kNoMinimum)});
    platform::set_max_inner_size(ns_window.get(), {points(k.max_width, kNoMaximum), points(k.max_height, kNoMaximum)});
}

// May change the window for a moment although it is const. The mask changes are synchronous, so
// that isZoomed sees the temporary mask and the old one is back before the result is returned.
bool UnownedWindow::is_zoomed() const {
    std::uint64_t mask = ns_window->styleMask();
    if ((mask & kTitledResizable) == kTitledResizable) return ns_window->isZoomed();
    // Only a titled, resizable window answers whether it is zoomed: ask as one, then restore.
    util::set_style_mask_sync(ns_window, ns_view, kTitledResizable);
    bool zoomed = ns_window->isZoomed();
    util::set_style_mask_sync(ns_window, ns_view, mask);
    return zoomed;
}

// The early return matters because zoom in maximize_step is a toggle and would undo a state
// already reached. The zoom state is passed on so that the step knows whether to save the current
// frame.
void UnownedWindow::set_maximized(bool maximized) {
    bool zoomed = is_zoomed();
    if (zoomed == maximized) return;
    util::set_maximized_async(ns_window, zoomed, maximized, std::weak_ptr<SharedStateCell>(shared_state),
                              &maximize_step);
}

void UnownedWindow::set_minimized(bool minimized) {
    if (ns_window->isMiniaturized() == minimized) return;
    if (minimized)
        ns_window->miniaturize(ns_window.get());
    else
        ns_window->deminiaturize(ns_window.get());
}

void UnownedWindow::set_visible(bool visible) {
    auto step = [w = ns_window, visible] {
        if (visible)
            w->makeKeyAndOrderFront(nullptr);
        else
            w->orderOut(nullptr);
    };
    util::run_on_main_sync(step);
}

// A minimized or hidden window is left alone; the request is dropped, not kept for later.
void UnownedWindow::set_focus() {
    if (!ns_window->isMiniaturized() && ns_window->isVisible()) util::set_focus(ns_window);
}

void UnownedWindow::set_level_async(macos::NSWindowLevel level) { util::set_level_async(ns_window, level); }

void UnownedWindow::set_ignore_mouse_events(bool ignore) { util::set_ignore_mouse_events(ns_window, ignore); }

void UnownedWindow::request_redraw() { AppState::queue_redraw(id()); }

void UnownedWindow::request_user_attention(std::optional<window::UserAttentionType> kind) {
    if (!kind) return;
    // 0 is AppKit's critical request, which lasts until the application becomes active, and 10 its
    // informational one.
    macos::NSApplication::sharedApplication()->requestUserAttention(*kind == window::UserAttentionType::Critical ? 0
                                                                                                                 : 10);
}

std::string UnownedWindow::title() const { return ns_window->title(); }

// Copies the text, since the characters behind the caller's view may be gone before the deferred
// step runs.
void UnownedWindow::set_title(std::string_view title) { util::set_title_async(ns_window, std::string(title)); }

void UnownedWindow::set_style_mask_sync(std::uint64_t mask) { util::set_style_mask_sync(ns_window, ns_view, mask); }

void UnownedWindow::set_style_mask_async(std::uint64_t mask) { util::set_style_mask_async(ns_window, ns_view, mask); }

std::optional<MonitorHandle> UnownedWindow::current_monitor() const { return current_monitor_inner(ns_window.get()); }

}  // namespace kesh::platform_impl::platform
