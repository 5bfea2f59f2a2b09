#include "platform/shell/window.h"

#include "platform/shell/native_window.h"

namespace shell {

const WindowBackend& window_backend() {
    static const WindowBackend backend = native_window_backend();
    return backend;
}

WindowAttributes WebviewWindow::attributes() const {
    std::lock_guard lock(record_->mutex);
    return record_->attributes;
}

std::string WebviewWindow::url() const {
    std::lock_guard lock(record_->mutex);
    return record_->attributes.url;
}

Result<void> WebviewWindow::set_ignore_cursor_events(bool ignore) const {
    {
        std::lock_guard lock(record_->mutex);
        if (record_->closed) return fail("window not found");
    }
    if (const auto& set = window_backend().set_ignore_cursor_events) return set(*record_, ignore);
    return {};
}

void WebviewWindow::open_devtools() const {
    if (const auto& open = window_backend().open_devtools) open(*record_);
}

}  // namespace shell

namespace shell {

Result<objc::id> WebviewWindow::ns_view() const {
    if (const auto& view = window_backend().ns_view) return view(*record_);
    return fail("the window has no native handle");
}

}  // namespace shell
