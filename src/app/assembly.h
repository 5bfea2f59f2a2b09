#pragma once
// Assembling the application on the webview shell and the asynchronous main that runs it.

#include <vector>

#include "app/cli.h"
#include "shell/builder.h"
#include "support/runtime.h"

namespace pellory_host {

// The builder with the custom scheme, the plugins (in the given order), the command handler and
// the set-up hook.
shell::Builder assemble_application(std::vector<shell::Plugin> plugins, shell::CommandTable commands,
                                    shell::SetupHook setup_hook);

// Logs the start-up records of the parsed command line.
void log_start_up(const cli::Args& args);

// Parses the command line, announces it, assembles and builds the application on the main
// thread and runs its event loop; ends the process with the loop's exit code. Never returns.
[[noreturn]] void async_main(int argc, char** argv, support::Runtime& runtime);

}  // namespace pellory_host
