#pragma once
// The whole application context, assembled from constants once at start-up.

#include "shell/context.h"

namespace pellory_host {

inline constexpr const char* kCustomScheme = "vellorane";

// Configuration, asset table, access-control list, page scripts and default window icon. Runs
// once, on a thread of its own, before the application is built.
shell::Context build_generated_context();

}  // namespace pellory_host
