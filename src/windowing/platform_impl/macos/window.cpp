#include "windowing/platform_impl/macos/window.h"

#include <cstdio>

#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/window_delegate.h"
#include "windowing/util/async.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr std::string_view kTarget = "kesh::platform_impl::platform::window";

using macos::NSWindowStyleMask;

// Step 4: the screen the window is made on.
objc::Strong<macos::NSScreen> choose_screen(const window::WindowCreationAttributes& a) {
    if (a.fullscreen) {
        if (auto* ex = std::get_if<window::Fullscreen::Exclusive>(&a.fullscreen->value)) {
            auto screen = ex->video_mode.monitor().ns_screen();
            return screen ? screen : macos::NSScreen::mainScreen();
        }
        auto& borderless = std::get<window::Fullscreen::Borderless>(a.fullscreen->value);
        if (borderless.monitor) {
            auto screen = borderless.monitor->ns_screen();
            return screen ? screen : macos::NSScreen::mainScreen();
        }
    }
    objc::Strong<macos::NSScreen> screen;
    if (a.position) screen = screen_from_position(*a.position);
    return screen ? screen : macos::NSScreen::mainScreen();
}

// Step 6.
NSWindowStyleMask style_mask(const window::WindowCreationAttributes& a,
                             const PlatformSpecificWindowBuilderAttributes& p) {
    NSWindowStyleMask mask = (p.titlebar_hidden || (!a.decorations && !a.fullscreen)) ? 0xC : 0xF;
    if (!a.resizable) mask &= ~macos::NSWindowStyleMaskResizable;
    if (!a.minimizable) mask &= ~macos::NSWindowStyleMaskMiniaturizable;
    if (!a.closable) mask &= ~macos::NSWindowStyleMaskClosable;
    if (p.fullsize_content_view) mask |= macos::NSWindowStyleMaskFullSizeContentView;
    return mask;
}

// Steps 4 to 22: the AppKit window with the attributes that need no content view; none when it
// cannot be made.
objc::Strong<macos::NSWindow> create_window(const window::WindowCreationAttributes& a,
                                            const PlatformSpecificWindowBuilderAttributes& p) {
    auto screen = choose_screen(a);
    if (!screen) return nullptr;  // no display to put the window on
    macos::NSRect frame;
    if (a.fullscreen) {
        frame = screen->frame();
    } else {
        double s = screen->backingScaleFactor();
        dpi::UnitSize wanted = a.inner_size.value_or(dpi::UnitSize{dpi::PixelSize<std::uint32_t>{800, 600}});
        dpi::PointSize size = a.inner_size_constraints.clamp(wanted, s).to_points(s);
        dpi::PointPosition pos = a.position ? a.position->to_points(s) : dpi::PointPosition{0, 0};
        frame = macos::NSMakeRect(pos.x, main_display_height() - pos.y - size.height, size.width, size.height);
    }
    if (!a.fullscreen) screen.reset();

    objc::id raw = objc::class_createInstance(window_class());
    objc::id made = macos::trapped([&] {
        return objc::send<objc::id, macos::NSRect, NSWindowStyleMask, macos::NSBackingStoreType, objc::BOOL>(
            raw, "initWithContentRect:styleMask:backing:defer:", frame, style_mask(a, p), macos::NSBackingStoreBuffered,
            objc::NO);
    });
    if (!made) return nullptr;
    if (!objc::object_isKindOfClass(made, macos::NSWindow::class_object())) {
        made->release();
        return nullptr;
    }
    auto window = objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(made));

    objc::ivar_set<objc::BOOL>(window.get(), "focusable", a.focusable);
    window->setReleasedWhenClosed(false);
    window->setTitle(a.title);
    window->setAcceptsMouseMovedEvents(true);
    if (p.titlebar_transparent) window->setTitlebarAppearsTransparent(true);
    if (p.title_hidden) macos::exception_trap([&] { window->setTitleVisibility(1); });
    if (p.titlebar_buttons_hidden)
        for (macos::NSWindowButton b : {macos::NSWindowFullScreenButton, macos::NSWindowMiniaturizeButton,
                                        macos::NSWindowCloseButton, macos::NSWindowZoomButton})
            if (auto* button = window->standardWindowButton(b)) button->setHidden(true);
    if (p.movable_by_window_background) window->setMovableByWindowBackground(true);
    if (a.always_on_top) window->setLevel(kLevelAlwaysOnTop);
    if (a.always_on_bottom) window->setLevel(kLevelAlwaysOnBottom);
    if (a.content_protection) window->setSharingType(macos::NSWindowSharingNone);
    if (!a.maximizable)
        if (auto* zoom = window->standardWindowButton(macos::NSWindowZoomButton)) zoom->setEnabled(false);
    if (p.resize_increments && p.resize_increments->width >= 1.0 && p.resize_increments->height >= 1.0)
        window->setResizeIncrements(macos::NSSize{p.resize_increments->width, p.resize_increments->height});
    if (p.parent_window)
        macos::exception_trap([&] { p.parent_window->addChildWindow(window.get(), macos::NSWindowAbove); });
    if (!p.automatic_tabbing) macos::NSWindow::setAllowsAutomaticWindowTabbing(false);
    if (p.tabbing_identifier) window->setTabbingIdentifier(*p.tabbing_identifier);
    if (!p.has_shadow) window->setHasShadow(false);
    if (!a.position) window->center();
    return window;
}

}  // namespace

void apply_visible_on_all_workspaces(macos::NSWindow* w, bool visible) {
    std::uint64_t behavior = w->collectionBehavior();
    w->setCollectionBehavior(visible ? (behavior | 1) : (behavior & 0x71BFE));
}

double main_display_height() { return static_cast<double>(macos::CGDisplayPixelsHigh(macos::CGMainDisplayID())); }

window::WindowId window_id_of(const macos::NSWindow* ns_window) {
    return window::WindowId{static_cast<std::uintptr_t>(ns_window->windowNumber())};
}

SharedStateLock::SharedStateLock(SharedStateCell& cell, std::string_view op, std::string_view target)
    : cell_(cell), op_(op), target_(target) {
    support::log::trace(target_, "Locked shared state in `" + op_ + "`");
    lock_ = std::unique_lock<std::mutex>(cell_.mutex);
}

SharedStateLock::~SharedStateLock() { support::log::trace(target_, "Unlocked shared state in `" + op_ + "`"); }

UnownedWindow::UnownedWindow(objc::Strong<macos::NSWindow> w, objc::Strong<macos::NSView> v,
                             objc::Strong<objc::Object> input, std::shared_ptr<SharedStateCell> state,
                             std::weak_ptr<CursorStateCell> cursor, bool transparent_, bool decorations_)
    : ns_window(std::move(w)),
      ns_view(std::move(v)),
      input_context(std::move(input)),
      shared_state(std::move(state)),
      cursor_state(std::move(cursor)),
      transparent(transparent_),
      decorations(decorations_) {}

support::Expected<UnownedWindow::Created, error::OsError> UnownedWindow::create(
    window::WindowCreationAttributes a, PlatformSpecificWindowBuilderAttributes p) {
    if (!macos::NSThread::isMainThread()) support::fatal("Windows can only be created on the main thread on macOS");
    support::log::trace(kTarget, "Creating new window");

    auto ns_window = create_window(a, p);
    if (!ns_window) return support::unexpected(KESH_OS_ERROR("Couldn't create `NSWindow`"));

    NewView made = new_view(ns_window.get());
    if (!made.view) return support::unexpected(KESH_OS_ERROR("Couldn't create `NSView`"));
    macos::NSView* view = made.view.get();
    if (!p.disallow_hidpi) view->setWantsBestResolutionOpenGLSurface(true);
    if (p.traffic_light_inset)
        view_state(view).traffic_light_inset = p.traffic_light_inset->to_points(ns_window->backingScaleFactor());
    if (static_cast<long>(macos::NSAppKitVersionNumber) > 1504) view->setWantsLayer(true);
    ns_window->setContentView(view);
    ns_window->setInitialFirstResponder(view);

    objc::id context = objc::class_createInstance(macos::NSTextInputContext::class_object());
    context = macos::trapped([&] { return objc::send<objc::id, objc::id>(context, "initWithClient:", view); });
    auto input_context = objc::Strong<objc::Object>::adopt(context);

    double s = ns_window->backingScaleFactor();
    if (a.transparent) ns_window->setOpaque(false);
    if (a.transparent || a.background_color) {
        if (auto c = a.background_color)
            ns_window->setBackgroundColor(
                macos::NSColor::colorWithRed(c->red / 255.0, c->green / 255.0, c->blue / 255.0, c->alpha / 255.0));
        else
            ns_window->setBackgroundColor(macos::NSColor::clearColor());
    }
    const auto& k = a.inner_size_constraints;
    auto points = [&](const std::optional<dpi::UnitLength>& l, double absent) { return l ? l->to_points(s) : absent; };
    if (k.min_width || k.min_height)
        platform::set_min_inner_size(ns_window.get(),
                                     {points(k.min_width, kNoMinimum), points(k.min_height, kNoMinimum)});
    if (k.max_width || k.max_height)
        platform::set_max_inner_size(ns_window.get(),
                                     {points(k.max_width, kNoMaximum), points(k.max_height, kNoMaximum)});
    macos::exception_trap([&] {
        ns_window->registerForDraggedTypes(
            macos::NSArray<std::string>::arrayWithObject(std::string(macos::NSFilenamesPboardType)));
    });

    std::optional<window::Fullscreen> fullscreen = std::move(a.fullscreen);
    auto state = std::make_shared<SharedStateCell>();
    state->state.resizable = a.resizable;
    state->state.maximized = a.maximized;
    auto window = std::make_shared<UnownedWindow>(ns_window, made.view, std::move(input_context), state,
                                                  made.cursor_state, a.transparent, a.decorations);

    if (a.preferred_theme) {
        set_ns_theme(a.preferred_theme);
        SharedStateLock locked(*state, "new");
        locked->current_theme = *a.preferred_theme;
    } else {
        SharedStateLock locked(*state, "new");
        locked->current_theme = get_ns_theme();
    }

    auto delegate = new_delegate(window, fullscreen.has_value());
    window->set_fullscreen(std::move(fullscreen));
    apply_visible_on_all_workspaces(ns_window.get(), a.visible_on_all_workspaces);
    if (a.visible) {
        if (a.focused)
            ns_window->makeKeyAndOrderFront(nullptr);
        else
            ns_window->orderFront(nullptr);
    }
    if (a.maximized) window->set_maximized(true);
    return Created{std::move(window), std::move(delegate)};
}

UnownedWindow::~UnownedWindow() {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    support::log::trace(kTarget, std::string("Dropping `UnownedWindow` (") + address + ")");
    // A window closed in simple fullscreen gives the application back the presentation options
    // it found, as leaving simple fullscreen does; the Dock and menu bar would stay auto-hidden.
    std::optional<std::uint64_t> options;
    {
        std::lock_guard lock(shared_state->mutex);
        if (shared_state->state.simple_fullscreen) options = shared_state->state.saved_presentation_options;
    }
    if (options)
        util::run_on_main_sync(
            [o = *options] { macos::NSApplication::sharedApplication()->setPresentationOptions(o); });
    util::close_sync(ns_window);
}

objc::Strong<macos::NSScreen> screen_from_position(dpi::UnitPosition position) {
    macos::DisplayRegistryLock hold;
    for (const MonitorHandle& monitor : available_monitors()) {
        macos::CGRect bounds = macos::CGDisplayBounds(monitor.display_id());
        auto screen = monitor.ns_screen();
        double sm = screen ? screen->backingScaleFactor() : 1.0;
        auto origin = dpi::cast_component<std::int32_t>(bounds.origin.x * sm);
        auto origin_y = dpi::cast_component<std::int32_t>(bounds.origin.y * sm);
        auto size = monitor.size();
        auto p = position.to_pixels<std::int32_t>(sm);
        std::int64_t px = p.x, py = p.y;
        if (origin <= px && px < std::int64_t(origin) + size.width && origin_y <= py &&
            py < std::int64_t(origin_y) + size.height)
            return monitor.ns_screen();
    }
    return nullptr;
}

}  // namespace kesh::platform_impl::platform
