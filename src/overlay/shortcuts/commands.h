#pragma once
// The page's global-shortcut commands: each event name the page chooses holds at most one
// shortcut, kept in step between the registry and the global-shortcut plugin.

#include <string>

#include "overlay/command_result.h"
#include "shell/app_handle.h"

namespace pellory_host::shortcuts {

// Parses the text and registers its hot key for the event name, in place of the event's
// previous shortcut. When the new hot key cannot be had (a parse error, another event holds it,
// the plugin refuses it) the previous shortcut stays in force and the error is answered.
CommandResult register_shortcut(const shell::AppHandle& app, const std::string& shortcut_string,
                                const std::string& event_name);
// Gives the event's hot key up; "Shortcut with event name '<name>' not found" when it has none.
CommandResult unregister_shortcut(const shell::AppHandle& app, const std::string& event_name);

}  // namespace pellory_host::shortcuts
