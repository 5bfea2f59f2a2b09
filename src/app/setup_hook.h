#pragma once
// The set-up hook: runs once on the main thread when the event loop is first ready, after every
// plugin's set-up hook, and wires the running host together: typed events, shortcuts, shutdown,
// the standard-stream bridge, the developer-tools permission, the document server and the main
// window.

#include <vector>

#include "app/cli.h"
#include "app/typed_events.h"
#include "overlay/dev_tools/dev_tools.h"
#include "shell/builder.h"

namespace pellory_host {

using dev_tools::DevToolsPermission;

// The dev-tools permission of a mode: everything but "disable" allows them.
bool dev_tools_allowed(cli::DevToolsMode mode);

// The main window's attributes for the command line (label "main", hidden, transparent, ...).
shell::WindowAttributes main_window_attributes(const cli::Args& args, bool dev_tools_permission);

shell::SetupHook async_main_setup_hook(cli::Args args, bool dev_tools_permission, std::vector<TypedEvent> events);

}  // namespace pellory_host
