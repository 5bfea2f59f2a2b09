#pragma once
// Where the application context and its custom scheme meet assembly: the context generated on
// its own thread, and the handler of the "vellorane" scheme.

#include "platform/shell/context.h"
#include "platform/shell/scheme.h"

namespace pellory_host {

inline constexpr const char* kCustomScheme = "vellorane";

// The application context. A failure inside is a fatal error of the process.
shell::Context build_generated_context();

// Runs build_generated_context on a new thread with an 8 MiB stack and joins it at once.
// A thread that cannot be started is a fatal error.
shell::Context generate_context_on_own_thread();

// The scheme's handler: starts the task that answers the request and returns at once.
void handle_asset_protocol_request(shell::SchemeContext context, shell::SchemeRequest request,
                                   shell::SchemeResponder responder);

}  // namespace pellory_host
