#include "shell/builtin_commands.h"

namespace shell {
namespace {

const CommandTable& builtin_table() {
    static const CommandTable table = [] {
        CommandTable t;
        add_window_commands(t);
        add_event_commands(t);
        add_opener_commands(t);
        return t;
    }();
    return table;
}

}  // namespace

void run_builtin_command(Invoke invoke) {
    static const InvokeHandler handler = builtin_table().handler();
    handler(std::move(invoke));
}

bool is_builtin_command(const std::string& command) { return builtin_table().contains(command); }

}  // namespace shell
