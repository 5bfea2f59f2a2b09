#include "overlay/shortcuts/commands.h"

namespace pellory_host::shortcuts {

CommandResult register_shortcut(const shell::AppHandle&, const std::string&, const std::string&) {
    return command_error("register_shortcut is not available yet");
}

CommandResult unregister_shortcut(const shell::AppHandle&, const std::string&) {
    return command_error("unregister_shortcut is not available yet");
}

}  // namespace pellory_host::shortcuts
