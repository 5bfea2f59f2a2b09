#pragma once
// The page commands: one table, handed to the shell as its command handler. A name the table
// does not hold is answered "Command <name> not found".

#include "platform/shell/invoke.h"

namespace pellory_host {

// The page commands, in registration order.
shell::CommandTable command_table();

}  // namespace pellory_host
