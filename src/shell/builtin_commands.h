#pragma once
// The shell's built-in commands, addressed as "plugin:" + group + "|" + command: window and
// webview operations, events, and opening addresses with the system's handler. A call reaches
// them only after the access-control list granted it.

#include "shell/invoke.h"

namespace shell {

// Runs the built-in command the invocation names; an unknown one is rejected as not found.
void run_builtin_command(Invoke invoke);
bool is_builtin_command(const std::string& command);

void add_window_commands(CommandTable& table);
void add_event_commands(CommandTable& table);
void add_opener_commands(CommandTable& table);

}  // namespace shell
