#include "overlay/mouse_tracking/shell_windows.h"

namespace pellory_host::mouse_tracking {
namespace {

class ShellWindow final : public TrackedWindow {
public:
    ShellWindow(shell::AppHandle app, shell::WebviewWindow window) : app_(std::move(app)), window_(std::move(window)) {}

    shell::Result<bool> is_visible() override { return window_.is_visible(); }
    shell::Result<shell::PhysicalPosition> inner_position() override { return window_.inner_position(); }
    shell::Result<shell::PhysicalSize> inner_size() override { return window_.inner_size(); }
    shell::Result<double> scale_factor() override { return window_.scale_factor(); }

    // To the window's label: its listeners for that label and every page's listeners without a
    // target hear it; each area keeps the events whose id it was given.
    void emit_pointer_event(const pointer_events::PointerEventDidEmit& event) override {
        (void)app_.emit_to(window_.label(), pointer_events::kPointerEventDidEmit,
                           nlohmann::json(pointer_events::to_json(event)));
    }

    void set_ignore_cursor_events(bool ignore) override {
        (void)app_.run_on_main_thread([window = window_, ignore] { (void)window.set_ignore_cursor_events(ignore); });
    }

private:
    shell::AppHandle app_;
    shell::WebviewWindow window_;
};

}  // namespace

std::unique_ptr<TrackedWindow> tracked_window(const shell::AppHandle& app, shell::WebviewWindow window) {
    return std::make_unique<ShellWindow>(app, std::move(window));
}

std::unique_ptr<TrackedWindow> ShellWindowDirectory::find(const std::string& label) {
    auto window = app_.get_webview_window(label);
    if (!window) return nullptr;
    return tracked_window(app_, std::move(*window));
}

}  // namespace pellory_host::mouse_tracking
