#pragma once
// The page's tracking-area commands and its pointer-monitor query. Each runs on a runtime
// worker thread; the tracking-area commands hold the plugin state's lock for their whole body.

#include <string>
#include <string_view>

#include "overlay/command_result.h"
#include "overlay/mouse_tracking/tracking_state.h"
#include "overlay/page_types.h"
#include "shell/app_handle.h"
#include "shell/window.h"

namespace pellory_host::mouse_tracking::commands {

inline constexpr std::string_view kTarget = "pellory_host::mouse_tracking::commands";
inline constexpr const char* kStateNotManaged =
    "state not managed for field `state` on command. You must call `.manage()` before using this command";

CommandResult tracking_area_create(PluginState& state, const std::string& label,
                                   const overlay::TrackingAreaOptions& options);
CommandResult tracking_area_delete(PluginState& state, TrackedWindow& tracked, const std::string& label,
                                   const std::string& tracking_area_id);
CommandResult tracking_area_set_region(PluginState& state, TrackedWindow& tracked, const std::string& label,
                                       const std::string& tracking_area_id, TrackingAreaRegion region);
// Answers the monitor under the pointer, or null when no display holds it.
CommandResult get_pointer_monitor(const shell::WebviewWindow& window);

}  // namespace pellory_host::mouse_tracking::commands
