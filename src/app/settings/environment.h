#pragma once
// Reading settings from the environment: a variable whose value is not UTF-8 counts as unset.

#include <optional>
#include <string>
#include <string_view>

namespace pellory_host::settings {

// The variable's value, or nothing when it is unset or not UTF-8.
std::optional<std::string> env_text(const char* name);

// The environment variable when set (even to an empty value), else the build setting.
std::string env_or_build_setting(const char* name, std::string_view build_default);

}  // namespace pellory_host::settings
