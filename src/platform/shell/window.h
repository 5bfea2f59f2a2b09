#pragma once
// Windows and their webviews, addressed by label. Each webview window is a small record of the
// attributes it was built with; the window backend turns the record into a native window.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell/error.h"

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
    std::shared_ptr<void> native;  // the backend's window, when it makes one
};

// What a webview shows of its window: whether it is visible, and its size in logical points.
struct ViewGeometry {
    bool visible = false;
    double width = 0;
    double height = 0;
    bool operator==(const ViewGeometry&) const = default;
};

// How records become native windows: the windowing layer's (native_window.h).
struct WindowBackend {
    std::function<Result<void>(WindowRecord&)> create;
    std::function<Result<void>(WindowRecord&, bool ignore)> set_ignore_cursor_events;
    std::function<void(WindowRecord&)> open_devtools;
    std::function<void(WindowRecord&)> close;
    // Main thread; nullopt when the record has no native window.
    std::function<std::optional<ViewGeometry>(WindowRecord&)> geometry;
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
    void open_devtools() const;

    const std::shared_ptr<WindowRecord>& record() const { return record_; }

private:
    std::shared_ptr<WindowRecord> record_;
    std::weak_ptr<AppCore> app_;
};

}  // namespace shell
