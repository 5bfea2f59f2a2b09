#include "overlay/pointer_events/pointer_events.h"

#include <cmath>
#include <limits>

namespace pellory_host::pointer_events {

using nlohmann::ordered_json;

std::string_view to_string(PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::pointermove:
            return "pointermove";
        case PointerEventKind::pointerdown:
            return "pointerdown";
        case PointerEventKind::pointerup:
            return "pointerup";
        case PointerEventKind::pointerenter:
            return "pointerenter";
        case PointerEventKind::pointerleave:
            return "pointerleave";
    }
    return "pointermove";
}

std::int32_t whole_pixel(double offset) {
    if (std::isnan(offset)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (offset <= lo) return std::numeric_limits<std::int32_t>::min();
    if (offset >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(offset);  // truncates toward zero
}

ordered_json to_json(const PointerEventDidEmit& event) {
    ordered_json j;
    j["kind"] = to_string(event.kind);
    j["position"] = {{"x", event.position.x}, {"y", event.position.y}};
    j["window_label"] = event.window_label;
    return j;
}

ordered_json to_json(const std::optional<Monitor>& monitor) {
    if (!monitor) return nullptr;
    auto number = [](double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); };
    ordered_json bounds;
    bounds["x"] = number(monitor->bounds.x);
    bounds["y"] = number(monitor->bounds.y);
    bounds["width"] = number(monitor->bounds.width);
    bounds["height"] = number(monitor->bounds.height);
    ordered_json j;
    j["bounds"] = std::move(bounds);
    j["scaleFactor"] = number(monitor->scale_factor);
    return j;
}

ordered_json to_json(const PointerMonitorDidChange& change) {
    ordered_json j;
    j["monitor"] = to_json(change.monitor);
    return j;
}

}  // namespace pellory_host::pointer_events
