#include "overlay/mouse_tracking/commands.h"

namespace pellory_host::mouse_tracking::commands {

// An id that names no area of the window is no error for these three: every id, for now.
CommandResult tracking_area_delete(const shell::WebviewWindow&, const std::string&) { return nlohmann::json(nullptr); }
CommandResult tracking_area_set_rect(const shell::WebviewWindow&, const std::string&, const overlay::Rect&) {
    return nlohmann::json(nullptr);
}
CommandResult tracking_area_set_insets(const shell::WebviewWindow&, const std::string&, const overlay::EdgeInsets&) {
    return nlohmann::json(nullptr);
}

CommandResult tracking_area_create(const shell::WebviewWindow&, const overlay::TrackingAreaOptions&) {
    return command_error("tracking_area_create is not available yet");
}

CommandResult get_pointer_monitor(const shell::WebviewWindow&) {
    return command_error("get_pointer_monitor is not available yet");
}

}  // namespace pellory_host::mouse_tracking::commands
