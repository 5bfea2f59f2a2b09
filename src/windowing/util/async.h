#pragma once
// Main-thread dispatch helpers. AppKit windows and views may be touched only on the main thread;
// each helper carries one AppKit step there in one of two ways:
// - inline or wait: on the main thread the step runs at once; from another thread it is
//   submitted synchronously to the main dispatch queue and the caller blocks until it has run;
// - deferred: the step is submitted asynchronously to the main dispatch queue and the call
//   returns at once, also on the main thread. Deferred steps run one at a time, in submission
//   order, in a later turn of the main run loop, never inside the submitting call.
//
// The window and view arguments are retaining handles (copying one keeps the object alive), so a
// deferred step keeps its objects alive until it has run. The helpers send the AppKit messages as
// member calls of the same names (setLevel, setIgnoresMouseEvents, ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/macos/appkit/application.h"
#include "platform/macos/core_graphics/geometry.h"
#include "windowing/dpi.h"

namespace kesh::platform_impl::platform::util {

// isMainThread of NSThread, asked afresh on every call.
bool is_main_thread();

// Inline or wait.
void run_on_main_sync(std::function<void()> step);
// Deferred.
void run_on_main_async(std::function<void()> step);

template <class Window, class View>
void set_style_mask_sync(Window window, View view, uint64_t mask) {
    run_on_main_sync([window = std::move(window), view = std::move(view), mask] {
        window->setStyleMask(mask);
        window->makeFirstResponder(view);
    });
}

template <class Window, class View>
void set_style_mask_async(Window window, View view, uint64_t mask) {
    run_on_main_async([window = std::move(window), view = std::move(view), mask] {
        window->setStyleMask(mask);
        window->makeFirstResponder(view);
    });
}

template <class Window>
void set_content_size_async(Window window, dpi::PointSize size) {
    run_on_main_async([window = std::move(window), size] {
        window->setContentSize(macos::NSSize{size.width, size.height});
    });
}

// The point is in AppKit screen coordinates.
template <class Window>
void set_frame_top_left_point_async(Window window, macos::NSPoint point) {
    run_on_main_async([window = std::move(window), point] { window->setFrameTopLeftPoint(point); });
}

template <class Window>
void set_level_async(Window window, int64_t level) {
    run_on_main_async([window = std::move(window), level] { window->setLevel(level); });
}

template <class Window>
void set_ignore_mouse_events(Window window, bool ignore) {
    run_on_main_async([window = std::move(window), ignore] { window->setIgnoresMouseEvents(ignore); });
}

// `maximize` is the window's maximize step, run as maximize(window, is_zoomed, maximized, shared);
// the step does nothing when the shared state is gone by then.
template <class Window, class Shared, class Maximize>
void set_maximized_async(Window window, bool is_zoomed, bool maximized, std::weak_ptr<Shared> shared,
                         Maximize maximize) {
    run_on_main_async(
        [window = std::move(window), is_zoomed, maximized, shared = std::move(shared), maximize = std::move(maximize)] {
            auto state = shared.lock();
            if (!state) return;
            maximize(window, is_zoomed, maximized, *state);
        });
}

template <class Window>
void set_title_async(Window window, std::string title) {
    run_on_main_async([window = std::move(window), title = std::move(title)] { window->setTitle(title); });
}

template <class Window>
void set_focus(Window window) {
    run_on_main_sync([window = std::move(window)] {
        window->makeKeyAndOrderFront(nullptr);
        macos::NSApplication::sharedApplication()->activateIgnoringOtherApps(true);
    });
}

// Closes the window inside a fresh autorelease pool and releases the handle passed in.
template <class Window>
void close_sync(Window window) {
    auto held = std::make_shared<Window>(std::move(window));
    run_on_main_sync([held] {
        macos::NSAutoreleasePool pool;
        (*held)->close();
        *held = Window();
    });
}

}  // namespace kesh::platform_impl::platform::util
