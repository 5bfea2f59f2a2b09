/*
 * Carries out a window handle's calls by passing its record to the matching backend function.
 * Attributes are copied out under the record's lock, while backend functions run with that lock
 * released. A backend may leave a function empty: the queries and ns_view then return an error,
 * set_ignore_cursor_events reports success and open_devtools does nothing.
 */
#include "shell/window.h"

#include "shell/native_window.h"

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
        // The lock ends with this block: the mutex is not recursive, so a backend function that
        // locks the record it is given would deadlock if it were still held.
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

namespace shell {
namespace {

// Closure is tested before the query, so a closed window answers "window not found" even when the
// backend lacks the query.
template <class T, class Query>
Result<T> ask(const std::shared_ptr<WindowRecord>& record, const Query& query) {
    {
        std::lock_guard lock(record->mutex);
        if (record->closed) return fail("window not found");
    }
    if (!query) return fail("the window cannot answer this query");
    return query(*record);
}

}  // namespace

Result<bool> WebviewWindow::is_visible() const { return ask<bool>(record_, window_backend().is_visible); }
Result<PhysicalPosition> WebviewWindow::inner_position() const {
    return ask<PhysicalPosition>(record_, window_backend().inner_position);
}
Result<PhysicalSize> WebviewWindow::inner_size() const {
    return ask<PhysicalSize>(record_, window_backend().inner_size);
}
Result<double> WebviewWindow::scale_factor() const { return ask<double>(record_, window_backend().scale_factor); }
Result<std::optional<MonitorDescription>> WebviewWindow::monitor_from_point(double x, double y) const {
    const auto& lookup = window_backend().monitor_from_point;
    // Tested here because the wrapper below is never empty: it would pass the test in ask, and
    // calling an empty lookup throws.
    if (!lookup) return fail("the window cannot answer this query");
    std::function<Result<std::optional<MonitorDescription>>(WindowRecord&)> query = [&](WindowRecord& r) {
        return lookup(r, x, y);
    };
    return ask<std::optional<MonitorDescription>>(record_, query);
}

}  // namespace shell
