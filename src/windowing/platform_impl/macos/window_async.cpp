#include "windowing/platform_impl/macos/window_async.h"

#include <atomic>
#include <functional>

#include "platform/macos/application.h"
#include "platform/macos/dispatch.h"
#include "platform/macos/thread.h"
#include "support/fatal.h"
#include "windowing/platform_impl/macos/window.h"

namespace kesh::platform_impl::platform {
namespace {

using WindowRef = objc::Strong<macos::NSWindow>;

// Runs the step at once on the main thread; elsewhere waits until the main queue has run it.
void run_inline_or_wait(std::function<void()> step) {
    if (is_main_thread()) {
        step();
        return;
    }
    std::atomic<bool> done{false};
    macos::dispatch_sync(macos::dispatch_get_main_queue(), [&] {
        step();
        done.store(true);
    });
    PELLORY_CHECK(done.load(), "a step submitted to the main queue did not run");
}

void run_deferred(std::function<void()> step) {
    macos::dispatch_async(macos::dispatch_get_main_queue(), std::move(step));
}

}  // namespace

bool is_main_thread() { return macos::NSThread::isMainThread(); }

void set_style_mask_sync(macos::NSWindow* window, macos::NSView* view, std::uint64_t mask) {
    run_inline_or_wait([w = WindowRef::retain(window), v = objc::Strong<macos::NSView>::retain(view), mask] {
        w->setStyleMask(mask);
        w->makeFirstResponder(v.get());
    });
}

void set_style_mask_async(macos::NSWindow* window, macos::NSView* view, std::uint64_t mask) {
    run_deferred([w = WindowRef::retain(window), v = objc::Strong<macos::NSView>::retain(view), mask] {
        w->setStyleMask(mask);
        w->makeFirstResponder(v.get());
    });
}

void set_content_size_async(macos::NSWindow* window, dpi::PointSize size) {
    run_deferred([w = WindowRef::retain(window), size] { w->setContentSize(macos::NSSize{size.width, size.height}); });
}

void set_frame_top_left_point_async(macos::NSWindow* window, macos::NSPoint point) {
    run_deferred([w = WindowRef::retain(window), point] { w->setFrameTopLeftPoint(point); });
}

void set_level_async(macos::NSWindow* window, macos::NSWindowLevel level) {
    run_deferred([w = WindowRef::retain(window), level] { w->setLevel(level); });
}

void set_ignore_mouse_events(macos::NSWindow* window, bool ignore) {
    run_deferred([w = WindowRef::retain(window), ignore] { w->setIgnoresMouseEvents(ignore); });
}

void set_title_async(macos::NSWindow* window, std::string title) {
    run_deferred([w = WindowRef::retain(window), title = std::move(title)] { w->setTitle(title); });
}

void set_focus(macos::NSWindow* window) {
    run_inline_or_wait([w = WindowRef::retain(window)] {
        w->makeKeyAndOrderFront(nullptr);
        macos::NSApplication::sharedApplication()->activateIgnoringOtherApps(true);
    });
}

void close_sync(macos::NSWindow* window) {
    run_inline_or_wait([w = WindowRef::retain(window)] { w->close(); });
}

void set_maximized_async(macos::NSWindow* window, bool is_zoomed, bool maximized,
                         std::weak_ptr<SharedStateCell> shared_state) {
    run_deferred([w = WindowRef::retain(window), is_zoomed, maximized, weak = std::move(shared_state)] {
        auto cell = weak.lock();
        if (!cell) return;
        SharedStateLock state(*cell, "set_maximized", "kesh::platform_impl::platform::util::r#async");
        if (!is_zoomed) state->standard_frame = w->frame();
        state->maximized = maximized;
        std::uint64_t mask = w->styleMask();
        if (state->fullscreen) return;  // leaving fullscreen applies `maximized`
        constexpr std::uint64_t titled_resizable = macos::NSWindowStyleMaskTitled | macos::NSWindowStyleMaskResizable;
        if ((mask & titled_resizable) == titled_resizable) {
            w->zoom(nullptr);
            return;
        }
        macos::NSRect frame;
        if (maximized) {
            auto screen = macos::NSScreen::mainScreen();
            if (!screen) return;  // no screen to fill: the frame stays as it is
            frame = screen->visibleFrame();
        } else {
            frame = state->standard_frame.value_or(macos::NSMakeRect(50, 50, 800, 600));
        }
        w->setFrame(frame, false, true);
    });
}

}  // namespace kesh::platform_impl::platform
