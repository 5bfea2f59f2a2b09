#include "platform/shell/builtin_commands.h"

namespace shell {
namespace {

const InvokeHandler& builtin_handler() {
    static const InvokeHandler handler = [] {
        CommandTable table;
        add_window_commands(table);
        add_event_commands(table);
        add_opener_commands(table);
        return table.handler();
    }();
    return handler;
}

}  // namespace

void run_builtin_command(Invoke invoke) { builtin_handler()(std::move(invoke)); }

}  // namespace shell
