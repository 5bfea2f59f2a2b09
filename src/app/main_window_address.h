#pragma once
// The main window's address: the page of the custom scheme with the command line's choices in
// its query.

#include <string>

#include "app/cli.h"

namespace pellory_host {

inline constexpr const char* kMainWindowBase = "vellorane://localhost/index.html";

// kMainWindowBase + "?id=main&backgroundWorkerMode=..&backendEnvironment=..&devToolsMode=..
// &sorvel=.." and, only when features were given, "&features=" with their names joined by ",".
std::string main_window_address(const cli::Args& args);

}  // namespace pellory_host
