#pragma once
// Where the application context and its custom scheme meet assembly: the context generated on
// its own thread, and the handler of the "vellorane" scheme.

#include "context/asset_server.h"
#include "context/generated_context.h"
#include "shell/context.h"

namespace pellory_host {

// Runs build_generated_context on a new thread with an 8 MiB stack and joins it at once.
// A thread that cannot be started is a fatal error.
shell::Context generate_context_on_own_thread();

}  // namespace pellory_host
