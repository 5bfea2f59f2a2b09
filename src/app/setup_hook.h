#pragma once
// The set-up hook: runs once on the main thread when the event loop is first ready, after every
// plugin's set-up hook, and wires the running host together.

#include <vector>

#include "app/cli.h"
#include "app/typed_events.h"
#include "platform/shell/builder.h"

namespace pellory_host {

// Managed state: whether developer tools may be opened; never changed once stored.
struct DevToolsPermission {
    bool allowed = false;
};

// The dev-tools permission of a mode: everything but "disable" allows them.
bool dev_tools_allowed(cli::DevToolsMode mode);

shell::SetupHook async_main_setup_hook(cli::Args args, bool dev_tools_permission, std::vector<TypedEvent> events);

}  // namespace pellory_host
