#pragma once
// The delegate of every window, of the run-time class KeshWindowDelegate, and its state. It
// turns the window's close request and its closing into events for the window.

#include <memory>
#include <optional>
#include <utility>

#include "platform/macos/objc_runtime.h"
#include "platform/macos/view.h"
#include "platform/macos/window.h"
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
};

objc::Class* window_delegate_class();

// Makes the delegate of a new window; it becomes the window's delegate at once. The caller owns
// the result.
objc::Strong<objc::Object> new_delegate(const std::shared_ptr<UnownedWindow>& window, bool initial_fullscreen);

}  // namespace kesh::platform_impl::platform
