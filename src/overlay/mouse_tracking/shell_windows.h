#pragma once
// The tracking code's windows as the shell offers them: queries answered by the main thread,
// pointer events emitted to the pages, and the click-through switch queued to the main thread.

#include <memory>
#include <string>

#include "overlay/mouse_tracking/tracking_state.h"
#include "shell/app_handle.h"

namespace pellory_host::mouse_tracking {

std::unique_ptr<TrackedWindow> tracked_window(const shell::AppHandle& app, shell::WebviewWindow window);

class ShellWindowDirectory final : public WindowDirectory {
public:
    explicit ShellWindowDirectory(shell::AppHandle app) : app_(std::move(app)) {}
    std::unique_ptr<TrackedWindow> find(const std::string& label) override;

private:
    shell::AppHandle app_;
};

}  // namespace pellory_host::mouse_tracking
