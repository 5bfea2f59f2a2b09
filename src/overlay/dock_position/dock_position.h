#pragma once
// Where the Dock sits, as the page reads it: the last position read from the Dock's preferences
// at a screen-parameters change, "unknown" until the first one.

#include <shared_mutex>
#include <string>
#include <string_view>

#include "overlay/command_result.h"
#include "shell/app_handle.h"

namespace pellory_host::dock_position {

inline constexpr std::string_view kTarget = "pellory_host::dock_position";

// Written to the page as its lower-case name. The Dock's preferences never give top.
enum class DockPosition { Unknown = 0, Left = 1, Right = 2, Bottom = 3, Top = 4 };

std::string_view to_string(DockPosition position);

// Managed state of the plugin: the last known position.
class DockPositionState {
public:
    DockPosition get() const;
    void set(DockPosition position);
    // "DockPositionState { last_position: Left }"
    std::string debug() const;

private:
    mutable std::shared_mutex mutex_;
    DockPosition last_position_ = DockPosition::Unknown;
};

// The stored position; "unknown" before the plugin is set up.
CommandResult get_dock_position(const shell::AppHandle& app);

}  // namespace pellory_host::dock_position
