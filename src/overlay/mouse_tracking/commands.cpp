#include "overlay/mouse_tracking/commands.h"

#include "overlay/mouse_tracking/pointer_monitor.h"

namespace pellory_host::mouse_tracking::commands {
namespace {

// A poisoned lock: nothing changes and the call is rejected with null.
CommandResult poisoned() { return command_error(nlohmann::json(nullptr)); }

}  // namespace

CommandResult tracking_area_create(PluginState& state, const std::string& label,
                                   const overlay::TrackingAreaOptions& options) {
    std::string id;
    const bool ran = state.with_state([&](ForwardingState& s) {
        auto [entry, inserted] = s.windows.try_emplace(label);
        WindowForwardingState& w = entry->second;
        if (inserted) w.label = label;
        id = w.label + "/" + std::to_string(w.next_id);
        w.tracking_areas.insert_or_assign(id, TrackingArea{{}, id, options.emitEnterLeave, options.clickable, false});
        ++w.next_id;  // wraps from the largest value to 0
    });
    if (!ran) return poisoned();
    return nlohmann::json(id);
}

CommandResult tracking_area_delete(PluginState& state, TrackedWindow& tracked, const std::string& label,
                                   const std::string& tracking_area_id) {
    const bool ran = state.with_state([&](ForwardingState& s) {
        auto entry = s.windows.find(label);
        if (entry == s.windows.end()) return;
        const bool before = entry->second.clickable_under_pointer();
        entry->second.tracking_areas.erase(tracking_area_id);
        if (entry->second.clickable_under_pointer() != before) switch_click_through(tracked, !before);
    });
    if (!ran) return poisoned();
    return nlohmann::json(nullptr);
}

CommandResult tracking_area_set_region(PluginState& state, TrackedWindow& tracked, const std::string& label,
                                       const std::string& tracking_area_id, TrackingAreaRegion region) {
    const bool ran = state.with_state(
        [&](ForwardingState& s) { s.tracking_area_set_region(label, tracked, tracking_area_id, std::move(region)); });
    if (!ran) return poisoned();
    return nlohmann::json(nullptr);
}

CommandResult get_pointer_monitor(const shell::WebviewWindow& window) {
    auto point = pointer_location();
    if (!point) return command_error("Failed to get cursor position");
    auto found = window.monitor_from_point(point->x, point->y);
    if (!found) return command_error("Failed to obtain monitor for cursor position");
    if (!*found) return nlohmann::json(nullptr);
    return nlohmann::json(pointer_events::to_json(std::optional(monitor_of(**found))));
}

}  // namespace pellory_host::mouse_tracking::commands
