#pragma once
// The scripts the shell puts into every page at document start, main frames only: its own
// bridge, then each plugin's initialisation script (in registration order, each wrapped in a
// function of its own), then the global API scripts the application context carries.

#include <string>
#include <vector>

#include "shell/plugin.h"

namespace shell {

// The four global API scripts, in their order.
std::vector<std::string> global_api_scripts();

// "(function () { " + script + " })();"
std::string wrap_init_script(const std::string& script);

// The bridge for one webview, with its label. It reaches the host only in documents that the
// engine gives the bridge's function (web_process/page_bridge_protocol.h).
std::string bridge_script(const std::string& label);

std::vector<std::string> injected_scripts(const std::string& bridge, const std::vector<Plugin>& plugins,
                                          const std::vector<std::string>& global_api);

}  // namespace shell
