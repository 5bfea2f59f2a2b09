#pragma once
// Windows and their webviews, addressed by label. Each webview window is a small record of the
// attributes it was built with; the window backend turns the record into a native window.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/macos/objc/objc_runtime.h"
#include "shell/error.h"

namespace kesh::window {
class Window;
}

namespace shell {

struct WindowAttributes {
    std::string label;
    std::string url;  // the page address the webview loads
    std::string title;
    double inner_width = 800;
    double inner_height = 600;
    std::optional<std::pair<double, double>> position;  // logical points; nullopt: the backend's choice
    bool resizable = true;
    bool maximized = false;
    bool visible = true;
    bool transparent = false;
    bool decorations = true;
    bool always_on_top = false;
    bool shadow = true;
    bool devtools = false;
    bool skip_taskbar = false;               // left out of the application's window lists
    bool visible_on_all_workspaces = false;  // on every Space
    bool accept_first_mouse = false;         // the webview takes the click that activates the window
};

// The mutable part of a window, guarded by the record's lock.
struct WindowRecord {
    explicit WindowRecord(WindowAttributes a) : attributes(std::move(a)) {}
    mutable std::mutex mutex;
    WindowAttributes attributes;
    bool closed = false;
    std::shared_ptr<kesh::window::Window> native;  // the backend's window, when it makes one
    objc::Strong<objc::Object> web_view;           // the page's web view, when the backend makes one
};

// A window's geometry as its queries answer it: physical pixels in the desktop space whose
// origin is the primary display's top-left corner.
struct PhysicalPosition {
    std::int32_t x = 0, y = 0;
};
struct PhysicalSize {
    std::uint32_t width = 0, height = 0;
};

// One display as the shell describes it.
struct MonitorDescription {
    std::optional<std::string> name;
    PhysicalSize size;
    PhysicalPosition position;
    double scale_factor = 1;
};

// What the native window reports of its place, in physical pixels.
struct WindowGeometry {
    double scale_factor = 1;
    int32_t inner_x = 0, inner_y = 0, outer_x = 0, outer_y = 0;
    uint32_t inner_width = 0, inner_height = 0, outer_width = 0, outer_height = 0;
};

// What a webview shows of its window: whether it is visible, its size in logical points, and
// the window's backing scale factor (the page's device pixel ratio).
struct ViewGeometry {
    bool visible = false;
    double width = 0;
    double height = 0;
    double scale = 1;
    bool operator==(const ViewGeometry&) const = default;
};

// How records become native windows: the windowing layer's (native_window.h). Sizes and
// positions handed in are logical points.
struct WindowBackend {
    std::function<Result<void>(WindowRecord&)> create;
    std::function<void(WindowRecord&, bool visible)> set_visible;
    std::function<void(WindowRecord&, double width, double height)> set_size;
    std::function<void(WindowRecord&, double x, double y)> set_position;
    std::function<void(WindowRecord&, bool on_top)> set_always_on_top;
    std::function<void(WindowRecord&, bool skip)> set_skip_taskbar;
    std::function<void(WindowRecord&, const std::string& title)> set_title;
    std::function<std::optional<WindowGeometry>(WindowRecord&)> geometry;
    std::function<Result<void>(WindowRecord&, bool ignore)> set_ignore_cursor_events;
    std::function<void(WindowRecord&)> open_devtools;
    // The window's AppKit content view (its `window` is the NSWindow); an error without one.
    std::function<Result<objc::id>(WindowRecord&)> ns_view;
    std::function<void(WindowRecord&)> close;
    // The native window's number, when there is one. Main thread.
    std::function<std::optional<std::int64_t>(WindowRecord&)> window_number;
    // Queries, each answered on the main thread while the caller waits.
    std::function<Result<bool>(WindowRecord&)> is_visible;
    std::function<Result<PhysicalPosition>(WindowRecord&)> inner_position;
    std::function<Result<PhysicalSize>(WindowRecord&)> inner_size;
    std::function<Result<double>(WindowRecord&)> scale_factor;
    // The first active display whose bounds hold the desktop point (points), or none.
    std::function<Result<std::optional<MonitorDescription>>(WindowRecord&, double x, double y)> monitor_from_point;
    // Main thread; nullopt when the record has no native window.
    std::function<std::optional<ViewGeometry>(WindowRecord&)> view_geometry;
    // The page's web view fills the window's content again, after the window was resized. Main thread.
    std::function<void(WindowRecord&)> fit_web_view;
};
const WindowBackend& window_backend();

class AppCore;

// A handle of one webview window (a window holding one webview with the same label).
class WebviewWindow {
public:
    WebviewWindow(std::shared_ptr<WindowRecord> record, std::weak_ptr<AppCore> app)
        : record_(std::move(record)), app_(std::move(app)) {}

    const std::string& label() const { return record_->attributes.label; }
    WindowAttributes attributes() const;
    std::string url() const;

    // Carried out by the backend.
    Result<void> set_ignore_cursor_events(bool ignore) const;
    // Opens the web inspector of the window's webview. Main thread.
    void open_devtools() const;
    // The native handle: the window's AppKit view. An error when the window has none.
    Result<objc::id> ns_view() const;

    // Queries answered by the main thread while the caller waits; an error when the window is
    // closed or the main thread cannot answer.
    Result<bool> is_visible() const;
    Result<PhysicalPosition> inner_position() const;
    Result<PhysicalSize> inner_size() const;
    Result<double> scale_factor() const;
    Result<std::optional<MonitorDescription>> monitor_from_point(double x, double y) const;

    const std::shared_ptr<WindowRecord>& record() const { return record_; }

private:
    std::shared_ptr<WindowRecord> record_;
    std::weak_ptr<AppCore> app_;
};

}  // namespace shell
