#pragma once
// What a command body answers: its success value, or its error value (a JSON string holding the
// error text, or null where a body says so).

#include <nlohmann/json.hpp>

#include "support/expected.h"

namespace pellory_host {

using CommandResult = support::Expected<nlohmann::json, nlohmann::json>;

inline CommandResult command_error(nlohmann::json error) { return support::unexpected(std::move(error)); }

}  // namespace pellory_host
