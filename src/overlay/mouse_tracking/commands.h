#pragma once
// The page's tracking-area commands and its pointer-monitor query.
// Their state and the pointer pipeline are not built yet: the bodies below answer what the
// commands answer for a window without tracking areas, and the two that need that state or
// the monitor lookup report that they are not available.

#include <string>
#include <string_view>

#include "overlay/command_result.h"
#include "overlay/page_types.h"
#include "platform/shell/window.h"

namespace pellory_host::mouse_tracking::commands {

inline constexpr std::string_view kTarget = "pellory_host::mouse_tracking::commands";

CommandResult tracking_area_create(const shell::WebviewWindow& window, const overlay::TrackingAreaOptions& options);
CommandResult tracking_area_delete(const shell::WebviewWindow& window, const std::string& tracking_area_id);
CommandResult tracking_area_set_rect(const shell::WebviewWindow& window, const std::string& tracking_area_id,
                                     const overlay::Rect& rect);
CommandResult tracking_area_set_insets(const shell::WebviewWindow& window, const std::string& tracking_area_id,
                                       const overlay::EdgeInsets& insets);
CommandResult get_pointer_monitor(const shell::WebviewWindow& window);

}  // namespace pellory_host::mouse_tracking::commands
