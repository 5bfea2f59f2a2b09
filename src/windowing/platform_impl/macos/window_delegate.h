#pragma once
// The delegate of every window, of the run-time class KeshWindowDelegate, and its state. It
// turns the window's close request, its closing, moves, resizes, scale-factor changes, focus
// changes, fullscreen transitions and the system's appearance changes into events for the window.

#include <memory>
#include <optional>
#include <utility>

#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/objc/objc_runtime.h"
#include "windowing/window_id.h"

namespace kesh::platform_impl::platform {

class UnownedWindow;

struct WindowDelegateState {
    objc::Strong<macos::NSWindow> ns_window;
    objc::Strong<macos::NSView> ns_view;
    std::weak_ptr<UnownedWindow> window;
    bool initial_fullscreen = false;
    std::optional<std::pair<double, double>> previous_position;
    double previous_scale_factor = 1;
    bool is_checking_zoomed_in = false;

    window::WindowId window_id() const;

    // Queues Resized with the content size in pixels; every call queues.
    void emit_resize_event();
    // Queues Moved when the top-left corner moved (compared in points).
    void emit_move_event();
    // Queues a scale-change request when the backing scale factor changed.
    void emit_static_scale_factor_changed_event();
};

// The state of a delegate object.
WindowDelegateState& delegate_state(objc::id delegate);

// Adds the five drag-destination methods to the delegate class being declared.
void add_drag_methods(objc::Class* cls);
// Adds the six fullscreen methods to the delegate class being declared.
void add_fullscreen_methods(objc::Class* cls);

objc::Class* window_delegate_class();

// Makes the delegate of a new window; it becomes the window's delegate at once. The caller owns
// the result.
objc::Strong<objc::Object> new_delegate(const std::shared_ptr<UnownedWindow>& window, bool initial_fullscreen);

}  // namespace kesh::platform_impl::platform
