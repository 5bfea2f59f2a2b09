#pragma once
// The set-up hook of the plugin "native-pellory": installs the native method exchanges before
// any window or web view exists.

#include "shell/app_handle.h"

namespace pellory_host::window_configuration {

inline constexpr const char* kNativePluginName = "native-pellory";

// Main thread. The web-view exchange with the shared process pool first, then the window
// initializer exchange; always succeeds.
shell::Result<void> native_pellory_plugin_setup(shell::AppHandle& app);

}  // namespace pellory_host::window_configuration
