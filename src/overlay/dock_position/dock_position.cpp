#include "overlay/dock_position/dock_position.h"

#include <mutex>

namespace pellory_host::dock_position {

std::string_view to_string(DockPosition position) {
    switch (position) {
        case DockPosition::Unknown:
            return "unknown";
        case DockPosition::Left:
            return "left";
        case DockPosition::Right:
            return "right";
        case DockPosition::Bottom:
            return "bottom";
        case DockPosition::Top:
            return "top";
    }
    return "unknown";
}

DockPosition DockPositionState::get() const {
    std::shared_lock lock(mutex_);
    return last_position_;
}

void DockPositionState::set(DockPosition position) {
    std::unique_lock lock(mutex_);
    last_position_ = position;
}

std::string DockPositionState::debug() const {
    static constexpr const char* kNames[] = {"Unknown", "Left", "Right", "Bottom", "Top"};
    return std::string("DockPositionState { last_position: ") + kNames[static_cast<int>(get())] + " }";
}

CommandResult get_dock_position(const shell::AppHandle& app) {
    auto state = app.try_state<DockPositionState>();
    return nlohmann::json(std::string(to_string(state ? state->get() : DockPosition::Unknown)));
}

}  // namespace pellory_host::dock_position
