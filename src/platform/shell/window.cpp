#include "platform/shell/window.h"

#include "platform/shell/native_window.h"

namespace shell {
namespace {

std::mutex g_backend_mutex;
WindowBackend g_backend = native_window_backend();

}  // namespace

void set_window_backend(WindowBackend backend) {
    std::lock_guard lock(g_backend_mutex);
    g_backend = std::move(backend);
}

const WindowBackend& window_backend() {
    std::lock_guard lock(g_backend_mutex);
    return g_backend;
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
    if (const auto& set = window_backend().set_ignore_cursor_events) {
        if (auto r = set(*record_, ignore); !r) return r;
    }
    std::lock_guard lock(record_->mutex);
    record_->ignores_cursor_events = ignore;
    return {};
}

bool WebviewWindow::ignores_cursor_events() const {
    std::lock_guard lock(record_->mutex);
    return record_->ignores_cursor_events;
}

void WebviewWindow::open_devtools() const {
    if (const auto& open = window_backend().open_devtools) open(*record_);
    std::lock_guard lock(record_->mutex);
    record_->devtools_open = true;
}

bool WebviewWindow::is_devtools_open() const {
    std::lock_guard lock(record_->mutex);
    return record_->devtools_open;
}

}  // namespace shell
