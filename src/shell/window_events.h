#pragma once
// What a window's own events mean to its pages: its resize, move, scale change and close request
// go to the listeners of the window's label as page events, in physical pixels; a close request
// is only told, the window stays open. The window's key status and keys reach its page's web
// view, which takes the keyboard as a web view in a key window does.

#include <string_view>
#include <unordered_map>

#include "shell/app_handle.h"
#include "windowing/event.h"

namespace shell {

inline constexpr std::string_view kWindowResized = "window:resized";                 // {width, height}
inline constexpr std::string_view kWindowMoved = "window:moved";                     // {x, y}
inline constexpr std::string_view kWindowScaleChanged = "window:scale-changed";      // {scaleFactor, size}
inline constexpr std::string_view kWindowCloseRequested = "window:close-requested";  // null

class WindowEventForwarder {
public:
    explicit WindowEventForwarder(AppHandle app) : app_(std::move(app)) {}
    // Main thread, for each window event the loop delivers.
    void forward(const kesh::event::WindowEvent& event);

private:
    AppHandle app_;
    std::unordered_map<kesh::window::WindowId, kesh::keyboard::ModifiersState> modifiers_;
};

}  // namespace shell
