#include "app/commands/arguments.h"

namespace pellory_host::commands {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::span<const std::string> repeated_members(const shell::Invoke& invoke, std::string_view key) {
    for (const auto& [argument, names] : invoke.repeated_members)
        if (argument == key) return names;
    return {};
}

}  // namespace pellory_host::commands
