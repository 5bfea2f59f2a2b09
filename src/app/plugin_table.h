#pragma once
// The host's plugins, in registration order (also the order their set-up hooks run in).

#include <vector>

#include "shell/plugin.h"

namespace pellory_host {

std::vector<shell::Plugin> plugin_table();

}  // namespace pellory_host
