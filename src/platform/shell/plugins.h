#pragma once
// The shell's own plugins that the application adds by name: the opener (URLs and paths with
// the system opener) and the process plugin "shell" (child processes with streamed output).
// Their default settings add nothing the host relies on.

#include "platform/shell/plugin.h"

namespace shell::plugins {

Plugin opener();
Plugin process();

}  // namespace shell::plugins
