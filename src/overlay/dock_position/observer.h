#pragma once
// Following the Dock: an observer of the application's screen-parameters notification reads the
// Dock's orientation on the main thread and hands it to the dock task, which stores each change
// and tells the pages.

#include <functional>

#include "overlay/dock_position/dock_position.h"
#include "shell/app_handle.h"

namespace pellory_host::dock_position {

// Tells the pages of a changed position (the typed event "dock-position-did-change"); what it
// cannot deliver is dropped.
using Announce = std::function<void(const shell::AppHandle& app, DockPosition position)>;

// The plugin's set-up hook: the state, the dock task on the shell's runtime, and the observer,
// registered at once when called on the main thread. Always succeeds.
shell::Result<void> dock_position_plugin_setup(shell::AppHandle& app, Announce announce);

// The Dock's orientation from its preferences: left, right, bottom; bottom when the preferences
// cannot be opened or hold none; unknown for any other text. Main thread.
DockPosition compute_dock_position();

}  // namespace pellory_host::dock_position
