#include "shell/native_window.h"

#include <memory>

#include "shell/monitors.h"
#include "shell/page_web_view.h"
#include "windowing/util/async.h"
#include "windowing/window.h"

namespace shell {
namespace {

kesh::window::WindowCreationAttributes creation_attributes(const WindowAttributes& w) {
    kesh::window::WindowCreationAttributes a;
    a.title = w.title;
    a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{w.inner_width, w.inner_height}};
    if (w.position)
        a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{w.position->first, w.position->second}};
    a.resizable = w.resizable;
    a.maximized = w.maximized;
    a.visible = w.visible;
    a.transparent = w.transparent;
    a.decorations = w.decorations;
    a.always_on_top = w.always_on_top;
    a.visible_on_all_workspaces = w.visible_on_all_workspaces;
    return a;
}

std::shared_ptr<kesh::window::Window> locked_window(WindowRecord& record) {
    std::lock_guard lock(record.mutex);
    return record.native;
}

// Runs the query on the main thread while the caller waits; an error when the window is gone.
template <class T, class Query>
Result<T> on_main(WindowRecord& record, Query query) {
    auto window = locked_window(record);
    if (!window) return fail("the window has no native handle");
    T answer{};
    kesh::platform_impl::platform::util::run_on_main_sync([&] { answer = query(*window); });
    return answer;
}

}  // namespace

WindowBackend native_window_backend() {
    WindowBackend backend;
    backend.create = [](WindowRecord& record) -> Result<void> {
        WindowAttributes attributes;
        {
            std::lock_guard lock(record.mutex);
            attributes = record.attributes;
        }
        Result<void> result;
        std::shared_ptr<kesh::window::Window> window;
        objc::Strong<macos::WKWebView> web_view;
        kesh::platform_impl::platform::util::run_on_main_sync([&] {
            auto made = kesh::window::Window::create(creation_attributes(attributes), attributes.shadow);
            if (!made) {
                result = fail(made.error().to_string());
                return;
            }
            window = std::move(made).value();
            auto* content = objc::cast<macos::NSView>(window->window_handle());
            if (auto* ns_window = content ? content->window() : nullptr)
                ns_window->setExcludedFromWindowsMenu(attributes.skip_taskbar);
            web_view = make_page_web_view(content, attributes.accept_first_mouse);
        });
        if (!result) return result;
        std::lock_guard lock(record.mutex);
        record.native = std::move(window);
        record.web_view = std::move(web_view);
        return {};
    };
    backend.set_ignore_cursor_events = [](WindowRecord& record, bool ignore) -> Result<void> {
        if (auto window = locked_window(record)) window->set_ignore_cursor_events(ignore);
        return {};
    };
    backend.open_devtools = [](WindowRecord& record) {
        objc::Strong<objc::Object> web_view;
        {
            std::lock_guard lock(record.mutex);
            web_view = record.web_view;
        }
        if (auto* view = objc::cast<macos::WKWebView>(web_view.get())) view->showInspector();
    };
    backend.ns_view = [](WindowRecord& record) -> Result<objc::id> {
        std::lock_guard lock(record.mutex);
        if (!record.native) return fail("the window has no native handle");
        return record.native->window_handle();
    };
    backend.set_visible = [](WindowRecord& record, bool visible) {
        if (auto window = locked_window(record)) window->set_visible(visible);
    };
    backend.set_size = [](WindowRecord& record, double width, double height) {
        if (auto window = locked_window(record))
            window->set_inner_size(kesh::dpi::UnitSize{kesh::dpi::PointSize{width, height}});
    };
    backend.set_position = [](WindowRecord& record, double x, double y) {
        if (auto window = locked_window(record))
            window->set_outer_position(kesh::dpi::UnitPosition{kesh::dpi::PointPosition{x, y}});
    };
    backend.set_always_on_top = [](WindowRecord& record, bool on_top) {
        if (auto window = locked_window(record)) window->set_always_on_top(on_top);
    };
    // The Dock and the Window menu list an application's windows; a window that skips the
    // taskbar is left out of them.
    backend.set_skip_taskbar = [](WindowRecord& record, bool skip) {
        auto window = locked_window(record);
        auto* content = window ? objc::cast<macos::NSView>(window->window_handle()) : nullptr;
        if (auto* ns_window = content ? content->window() : nullptr) ns_window->setExcludedFromWindowsMenu(skip);
    };
    backend.set_title = [](WindowRecord& record, const std::string& title) {
        if (auto window = locked_window(record)) window->set_title(title);
    };
    backend.geometry = [](WindowRecord& record) -> std::optional<WindowGeometry> {
        auto window = locked_window(record);
        if (!window) return std::nullopt;
        WindowGeometry g;
        g.scale_factor = window->scale_factor();
        auto inner = window->inner_size();
        auto outer = window->outer_size();
        g.inner_width = inner.width;
        g.inner_height = inner.height;
        g.outer_width = outer.width;
        g.outer_height = outer.height;
        if (auto p = window->inner_position()) {
            g.inner_x = p->x;
            g.inner_y = p->y;
        }
        if (auto p = window->outer_position()) {
            g.outer_x = p->x;
            g.outer_y = p->y;
        }
        return g;
    };
    backend.view_geometry = [](WindowRecord& record) -> std::optional<ViewGeometry> {
        auto window = locked_window(record);
        if (!window) return std::nullopt;
        auto size = window->inner_size();
        double scale = window->scale_factor();
        return ViewGeometry{window->is_visible(), size.width / scale, size.height / scale, scale};
    };
    backend.fit_web_view = [](WindowRecord& record) {
        objc::Strong<objc::Object> web_view;
        std::shared_ptr<kesh::window::Window> window;
        {
            std::lock_guard lock(record.mutex);
            web_view = record.web_view;
            window = record.native;
        }
        auto* view = objc::cast<macos::WKWebView>(web_view.get());
        auto* content = window ? objc::cast<macos::NSView>(window->window_handle()) : nullptr;
        if (view && content) view->setFrame(content->bounds());
    };
    backend.close = [](WindowRecord& record) {
        std::shared_ptr<kesh::window::Window> native;
        objc::Strong<objc::Object> web_view;
        {
            std::lock_guard lock(record.mutex);
            native = std::move(record.native);
            web_view = std::move(record.web_view);
        }
    };
    backend.window_number = [](WindowRecord& record) -> std::optional<std::int64_t> {
        auto window = locked_window(record);
        if (!window) return std::nullopt;
        return window->window_number();
    };
    backend.is_visible = [](WindowRecord& record) {
        return on_main<bool>(record, [](kesh::window::Window& w) { return w.is_visible(); });
    };
    backend.inner_position = [](WindowRecord& record) -> Result<PhysicalPosition> {
        std::optional<PhysicalPosition> position;
        auto asked = on_main<bool>(record, [&](kesh::window::Window& w) {
            if (auto p = w.inner_position()) position = PhysicalPosition{p->x, p->y};
            return true;
        });
        if (!asked) return support::unexpected(asked.error());
        if (!position) return fail("the window has no inner position");
        return *position;
    };
    backend.inner_size = [](WindowRecord& record) {
        return on_main<PhysicalSize>(record, [](kesh::window::Window& w) {
            auto s = w.inner_size();
            return PhysicalSize{s.width, s.height};
        });
    };
    backend.scale_factor = [](WindowRecord& record) {
        return on_main<double>(record, [](kesh::window::Window& w) { return w.scale_factor(); });
    };
    backend.monitor_from_point = [](WindowRecord& record, double x, double y) {
        return on_main<std::optional<MonitorDescription>>(
            record, [&](kesh::window::Window&) { return monitor_containing(x, y); });
    };
    return backend;
}

}  // namespace shell
