#pragma once
// Developer tools: the web inspector of the main webview plus one window for inspecting
// workers, opened at most once per process, and only when the command line allows them.

#include <string>
#include <string_view>

#include "overlay/command_result.h"
#include "shell/app_handle.h"

namespace pellory_host::dev_tools {

inline constexpr std::string_view kTarget = "pellory_host::dev_tools::commands";
// The web engine's page for inspecting workers, shown in the "debug" window.
inline constexpr const char* kWorkerInspectionAddress = "edge://inspect/#workers";

// Managed state: whether developer tools may be opened; stored once at set-up, never changed.
struct DevToolsPermission {
    bool allowed = false;
};

// Opens the main webview's inspector and builds the "debug" window; acts once per process and
// only with the permission. Window work runs on the main thread (at once when called there).
void open_devtools_window(const shell::AppHandle& app);

namespace commands {
// Null always; does nothing without the permission.
CommandResult open_devtools(const shell::AppHandle& app);
// Null always; logs "Window not found." when no webview window has the label.
CommandResult open_devtools_by_label(const shell::AppHandle& app, const std::string& label);
}  // namespace commands

}  // namespace pellory_host::dev_tools
