#pragma once
// Windows and their webviews, addressed by label. Each webview window is a small record of the
// attributes it was built with; the window backend turns the record into a native window.

#include <functional>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/macos/objc_runtime.h"
#include "platform/shell/error.h"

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
};

// The mutable part of a window, guarded by the record's lock.
struct WindowRecord {
    explicit WindowRecord(WindowAttributes a) : attributes(std::move(a)) {}
    mutable std::mutex mutex;
    WindowAttributes attributes;
    bool closed = false;
    std::shared_ptr<kesh::window::Window> native;  // the backend's window, when it makes one
    objc::Strong<objc::Object> web_view;  // the page's web view, when the backend makes one
};

// What the native window reports of its place, in physical pixels.
struct WindowGeometry {
    double scale_factor = 1;
    int32_t inner_x = 0, inner_y = 0, outer_x = 0, outer_y = 0;
    uint32_t inner_width = 0, inner_height = 0, outer_width = 0, outer_height = 0;
};

// What a webview shows of its window: whether it is visible, and its size in logical points.
struct ViewGeometry {
    bool visible = false;
    double width = 0;
    double height = 0;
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
    std::function<void(WindowRecord&, const std::string& title)> set_title;
    std::function<std::optional<WindowGeometry>(WindowRecord&)> geometry;
    std::function<Result<void>(WindowRecord&, bool ignore)> set_ignore_cursor_events;
    std::function<void(WindowRecord&)> open_devtools;
    // The window's AppKit content view (its `window` is the NSWindow); an error without one.
    std::function<Result<objc::id>(WindowRecord&)> ns_view;
    std::function<void(WindowRecord&)> close;
    // Main thread; nullopt when the record has no native window.
    std::function<std::optional<ViewGeometry>(WindowRecord&)> view_geometry;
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

    const std::shared_ptr<WindowRecord>& record() const { return record_; }

private:
    std::shared_ptr<WindowRecord> record_;
    std::weak_ptr<AppCore> app_;
};

}  // namespace shell
