#include "app/command_table.h"

namespace pellory_host {

shell::CommandTable command_table() {
    shell::CommandTable table;
    // The command bodies register here, in the table's order.
    return table;
}

}  // namespace pellory_host
