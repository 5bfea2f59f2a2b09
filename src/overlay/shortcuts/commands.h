#pragma once
// The page's global-shortcut commands. Their bodies (parsing the shortcut text, keeping the
// registry and the plugin in step) are not built yet: both commands report that they are not
// available.

#include <string>

#include "overlay/command_result.h"
#include "platform/shell/app_handle.h"

namespace pellory_host::shortcuts {

CommandResult register_shortcut(const shell::AppHandle& app, const std::string& shortcut_string,
                                const std::string& event_name);
CommandResult unregister_shortcut(const shell::AppHandle& app, const std::string& event_name);

}  // namespace pellory_host::shortcuts
