#pragma once
// Where the Dock sits, as the page reads it. The dock observer is not built yet, so the
// position stays "unknown", as it is until the first screen-parameters change.

#include <string_view>

#include "overlay/command_result.h"
#include "platform/shell/app_handle.h"

namespace pellory_host::dock_position {

inline constexpr std::string_view kTarget = "pellory_host::dock_position";

CommandResult get_dock_position(const shell::AppHandle& app);

}  // namespace pellory_host::dock_position
