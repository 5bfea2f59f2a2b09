#pragma once
// The host's handler of the global-shortcut plugin: a press of a hot key that the registry
// holds tells every page, as "shortcut-event" {eventName}, which event the page named for it.

#include <string>

#include "shell/app_handle.h"
#include "shell/global_shortcut.h"

namespace pellory_host::shortcuts {

// Presses only: a release, or a hot key no entry holds, does nothing. `event` is the typed
// event's name ("shortcut-event"); it goes to every page and every host-side listener.
void register_global_shortcuts(const shell::AppHandle& app, const shell::global_shortcut::HotKey& hotkey,
                               shell::global_shortcut::ShortcutState state, const std::string& event);

// The handler to build the plugin with, emitting under `event`.
shell::global_shortcut::Handler shortcut_handler(std::string event);

}  // namespace pellory_host::shortcuts
