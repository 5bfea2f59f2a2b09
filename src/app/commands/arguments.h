#pragma once
// Reading a command's arguments from the invocation's JSON object, one key at a time, with the
// error texts the page sees: "invalid args `key` for command `name`: reason".

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shell/invoke.h"
#include "support/expected.h"

namespace pellory_host::commands {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The member names that the page's text of the argument `key` (an object) held more than once.
std::span<const std::string> repeated_members(const shell::Invoke& invoke, std::string_view key);

// The value under `key`, read by `reader` (a function of the JSON value answering a
// support::Expected<T, std::string>); other keys are ignored.
template <class Reader>
auto read_arg(const shell::Invoke& invoke, std::string_view key, Reader&& reader)
    -> support::Expected<std::decay_t<decltype(reader(std::declval<const nlohmann::json&>()).value())>, std::string> {
    auto it = invoke.args.is_object() ? invoke.args.find(key) : invoke.args.end();
    if (!invoke.args.is_object() || it == invoke.args.end()) {
        return support::unexpected(invalid_args(
            key, invoke.command, "command " + invoke.command + " missing required key " + std::string(key)));
    }
    auto value = reader(*it);
    if (!value) return support::unexpected(invalid_args(key, invoke.command, value.error()));
    return std::move(value).value();
}

}  // namespace pellory_host::commands
