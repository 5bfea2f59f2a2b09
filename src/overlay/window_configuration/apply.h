#pragma once
// Applying an additional window configuration to a window, on the main thread.

#include <string_view>

#include "overlay/window_configuration/additional_window_configuration.h"
#include "shell/window.h"

namespace pellory_host::window_configuration {

inline constexpr std::string_view kTarget = "pellory_host::window_configuration";

// Main thread only. Sends each present field to the window's native window; an error, and no
// change, when the window has no native handle.
shell::Result<void> apply_additional_configuration(const shell::WebviewWindow& window,
                                                   const AdditionalWindowConfiguration& config);

// What the set-up hook and the configuration commands run on the main thread: applies the
// configuration and reports a failure.
void apply_configuration_on_main_thread(const shell::WebviewWindow& window,
                                        const AdditionalWindowConfiguration& config);

// Logs "Failed to apply window configuration" at error level with the failure in `err`.
void report_configuration_failure(std::string_view err);

}  // namespace pellory_host::window_configuration
