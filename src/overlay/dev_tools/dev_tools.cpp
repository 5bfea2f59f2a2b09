#include "overlay/dev_tools/dev_tools.h"

#include <atomic>

#include "support/log.h"

namespace pellory_host::dev_tools {
namespace {

std::atomic<bool> DEVTOOLS_OPENED{false};

bool allowed(const shell::AppHandle& app) {
    auto permission = app.try_state<DevToolsPermission>();
    return permission && permission->allowed;
}

// Window work belongs to the main thread: there it runs at once, elsewhere it is queued.
void on_main_thread(const shell::AppHandle& app, std::function<void()> work) {
    if (app.on_main_thread()) {
        work();
        return;
    }
    if (auto posted = app.run_on_main_thread(std::move(work)); !posted) {
        support::log::error(kTarget, "Failed to open developer tools", {{"err", posted.error().message}});
    }
}

}  // namespace

void open_devtools_window(const shell::AppHandle& app) {
    // Without the permission nothing opens, whoever asks.
    if (!allowed(app)) return;
    // Claimed in one step, so that two overlapping first calls open one inspector.
    if (DEVTOOLS_OPENED.exchange(true)) return;
    on_main_thread(app, [app] {
        if (auto main = app.get_webview_window("main")) main->open_devtools();
        shell::WindowAttributes debug;
        debug.label = "debug";
        debug.url = kWorkerInspectionAddress;
        if (auto built = app.create_webview_window(std::move(debug)); !built) {
            support::log::error(kTarget, "Failed to create debug window", {{"err", built.error().message}});
        }
    });
}

namespace commands {

CommandResult open_devtools(const shell::AppHandle& app) {
    if (allowed(app)) open_devtools_window(app);
    return nlohmann::json(nullptr);
}

CommandResult open_devtools_by_label(const shell::AppHandle& app, const std::string& label) {
    if (!allowed(app)) return nlohmann::json(nullptr);
    if (auto window = app.get_webview_window(label)) {
        on_main_thread(app, [window = *window] { window.open_devtools(); });
    } else {
        support::log::error(kTarget, "Window not found.");
    }
    return nlohmann::json(nullptr);
}

}  // namespace commands

}  // namespace pellory_host::dev_tools
