#pragma once
// Test hooks of the shell stand-in. Tests only: production code never includes this header.

#include "shell/app_handle.h"
#include "shell/global_shortcut.h"

namespace shell::testing {

// Presses (then, with release_shortcut, lets go of) a hot key as the window system would: the
// global-shortcut plugin's handler hears it, on the calling thread, when the hot key is
// registered with the plugin. Answers whether it was delivered (false also without the plugin).
bool press_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey);
bool release_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey);

// Another application takes (or gives up) a hot key system-wide: registering it fails until then.
void hold_hot_key_elsewhere(const global_shortcut::HotKey& hotkey, bool held = true);

}  // namespace shell::testing
