// The style, appearance and cursor operations of the window object.

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/application.h"
#include "platform/macos/core_graphics/pointer.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/foundation_string.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/util/cursor.h"

namespace kesh::platform_impl::platform {
namespace {

using macos::NSWindowStyleMask;

NSWindowStyleMask with_flag(NSWindowStyleMask mask, NSWindowStyleMask flag, bool on) {
    return on ? (mask | flag) : (mask & (kKnownStyleFlags & ~flag));
}

// Whether the shared application has an appearance to read and set.
bool app_has_appearance(macos::NSApplication* app) {
    return objc::send<objc::BOOL, objc::SEL>(app, "respondsToSelector:", objc::sel("effectiveAppearance"));
}

constexpr unsigned kTypeReplacedByPress = 21;

}  // namespace

void UnownedWindow::set_resizable(bool resizable) {
    bool in_fullscreen;
    {
        SharedStateLock state(*shared_state, "set_resizable");
        state->resizable = resizable;
        in_fullscreen = state->fullscreen.has_value();
    }
    // In fullscreen the mask is rebuilt with the stored value when fullscreen ends.
    if (in_fullscreen) return;
    set_style_mask_sync(with_flag(ns_window->styleMask(), macos::NSWindowStyleMaskResizable, resizable));
}

void UnownedWindow::set_decorations(bool on) {
    if (decorations.exchange(on) == on) return;
    bool in_fullscreen, resizable;
    {
        SharedStateLock state(*shared_state, "set_decorations");
        in_fullscreen = state->fullscreen.has_value();
        resizable = state->resizable;
    }
    if (in_fullscreen) return;
    NSWindowStyleMask mask = on ? 15 : 8;
    if (!resizable) mask &= 7;
    set_style_mask_async(mask);
}

void UnownedWindow::set_closable(bool closable) {
    set_style_mask_sync(with_flag(ns_window->styleMask(), macos::NSWindowStyleMaskClosable, closable));
}

void UnownedWindow::set_minimizable(bool minimizable) {
    set_style_mask_sync(with_flag(ns_window->styleMask(), macos::NSWindowStyleMaskMiniaturizable, minimizable));
}

void UnownedWindow::set_maximizable(bool maximizable) {
    if (auto* zoom = ns_window->standardWindowButton(macos::NSWindowZoomButton)) zoom->setEnabled(maximizable);
}

bool UnownedWindow::is_maximizable() const {
    auto* zoom = ns_window->standardWindowButton(macos::NSWindowZoomButton);
    return zoom && zoom->isEnabled();
}

void UnownedWindow::set_fullsize_content_view(bool on) {
    set_style_mask_sync(with_flag(ns_window->styleMask(), macos::NSWindowStyleMaskFullSizeContentView, on));
}

void UnownedWindow::set_traffic_light_inset(dpi::UnitPosition inset) {
    view_state(ns_view.get()).traffic_light_inset = inset.to_points(scale_factor());
}

window::Theme UnownedWindow::theme() const {
    SharedStateLock state(*shared_state, "theme");
    return state->current_theme;
}

void UnownedWindow::set_theme(std::optional<window::Theme> theme) {
    set_ns_theme(theme);
    SharedStateLock state(*shared_state, "set_theme");
    state->current_theme = theme ? *theme : get_ns_theme();
}

void UnownedWindow::set_background_color(std::optional<window::Color> color) {
    if (color)
        ns_window->setBackgroundColor(macos::NSColor::colorWithRed(color->red / 255.0, color->green / 255.0,
                                                                   color->blue / 255.0, color->alpha / 255.0));
    else if (transparent)
        ns_window->setBackgroundColor(macos::NSColor::clearColor());
    else
        ns_window->setBackgroundColor(std::nullopt);
}

support::Expected<void, error::OsError> UnownedWindow::drag_window() {
    auto* app = macos::NSApplication::sharedApplication();
    std::optional<macos::NSEvent> event = app->currentEvent();
    // A drag needs the press that starts it; asking without one would report a drag that never
    // happens.
    if (!event) return support::unexpected(KESH_OS_ERROR("no current mouse event to drag the window with"));
    if (event->type == kTypeReplacedByPress)
        event = macos::NSEvent::mouseEventWithType(macos::NSEventTypeLeftMouseDown, macos::NSEvent::mouseLocation(),
                                                   event->modifierFlags, event->timestamp, event->windowNumber, nullptr,
                                                   0, 1, 1.0f);
    ns_window->performWindowDragWithEvent(&*event);
    return {};
}

void UnownedWindow::set_cursor_icon(window::CursorIcon icon) {
    Cursor cursor = cursor_for_icon(icon);
    if (auto cell = cursor_state.lock()) {
        std::lock_guard lock(cell->mutex);
        cell->state.cursor = cursor;
    }
    ns_window->invalidateCursorRectsForView(ns_view.get());
}

void UnownedWindow::set_cursor_visible(bool visible) {
    auto cell = cursor_state.lock();
    if (!cell) return;
    {
        std::lock_guard lock(cell->mutex);
        if (cell->state.visible == visible) return;
        cell->state.visible = visible;
    }
    ns_window->invalidateCursorRectsForView(ns_view.get());
}

support::Expected<void, error::OsError> UnownedWindow::set_cursor_position(dpi::UnitPosition position) {
    double s = scale_factor();
    auto inner = *inner_position();
    dpi::PointPosition p{inner.x / s, inner.y / s};
    dpi::PointPosition c = position.to_points(s);
    if (macos::CGError e = macos::CGWarpMouseCursorPosition(macos::CGPoint{p.x + c.x, p.y + c.y});
        e != macos::kCGErrorSuccess)
        return support::unexpected(KESH_OS_ERROR("CGError " + std::to_string(e)));
    if (macos::CGError e = macos::CGAssociateMouseAndMouseCursorPosition(true); e != macos::kCGErrorSuccess)
        return support::unexpected(KESH_OS_ERROR("CGError " + std::to_string(e)));
    return {};
}

dpi::PixelPosition<double> cursor_position() {
    macos::NSPoint m = macos::NSEvent::mouseLocation();
    double y = main_display_height() - m.y;
    auto screen = MonitorHandle(macos::CGMainDisplayID()).ns_screen();
    double k = screen ? screen->backingScaleFactor() : 1.0;
    return dpi::PixelPosition<double>{m.x * k, y * k};
}

window::Theme get_ns_theme() {
    auto* app = macos::NSApplication::sharedApplication();
    if (!app_has_appearance(app)) return window::Theme::Light;
    auto appearance = objc::Strong<macos::NSAppearance>::adopt(
        static_cast<macos::NSAppearance*>(objc::send<objc::id>(app, "effectiveAppearance")));
    std::optional<std::string> best;
    if (appearance) {
        auto names = macos::trapped([] {
            return macos::NSArray<std::string>::arrayWithObjects(
                {std::string(macos::NSAppearanceNameAqua), std::string(macos::NSAppearanceNameDarkAqua)});
        });
        best = macos::trapped([&] { return appearance->bestMatchFromAppearancesWithNames(names); });
    }
    // No match reads as light, as any name but the dark one does.
    return best == macos::NSAppearanceNameDarkAqua ? window::Theme::Dark : window::Theme::Light;
}

void set_ns_theme(std::optional<window::Theme> theme) {
    auto* app = macos::NSApplication::sharedApplication();
    if (!app_has_appearance(app)) return;
    objc::Strong<macos::NSAppearance> appearance;
    if (theme)
        appearance = macos::NSAppearance::appearanceNamed(
            *theme == window::Theme::Dark ? macos::NSAppearanceNameDarkAqua : macos::NSAppearanceNameAqua);
    objc::send<void, objc::id>(app, "setAppearance:", appearance.get());
}

}  // namespace kesh::platform_impl::platform
