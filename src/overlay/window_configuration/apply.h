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

// What the set-up hook and the configuration commands run on the main thread: applies the configuration and logs
// "Failed to apply window configuration" with `err` when that fails.
void apply_configuration_on_main_thread(const shell::WebviewWindow& window,
                                        const AdditionalWindowConfiguration& config);

}  // namespace pellory_host::window_configuration
