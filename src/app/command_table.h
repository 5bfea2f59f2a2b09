#pragma once
// The page commands: one table of eighteen names, handed to the shell as its command handler.
// A name the table does not hold is answered "Command <name> not found".

#include "shell/invoke.h"

namespace pellory_host {

// Answer of get_message_for_webview to a page other than the main window's.
inline constexpr const char* kMainWebviewOnly = "command get_message_for_webview is only allowed from the main webview";

// The page commands, in registration order.
shell::CommandTable command_table();

}  // namespace pellory_host
