#pragma once
// Test hooks of the shell stand-in. Tests only: production code never includes this header.

#include <map>
#include <string>

#include "platform/macos/webkit/webkit.h"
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

// The web engine's side, read on GTK's thread after the work posted there so far, while the
// caller waits (at most 10 s; nothing when GTK does not answer). Web contexts are named by
// their addresses, for comparing.
// Each engine web view of a page, by its webview's label, with the context it runs in.
std::map<std::string, const void*> engine_page_contexts();
// The context that the web views of a pool's pages run in.
const void* engine_context_of(macos::WKProcessPool* pool);

}  // namespace shell::testing
