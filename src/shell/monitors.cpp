#include "shell/monitors.h"

#include "platform/macos/core_graphics/display.h"
#include "windowing/monitor.h"

namespace shell {
namespace {

MonitorDescription describe_monitor(const kesh::monitor::MonitorHandle& monitor) {
    MonitorDescription d;
    d.name = monitor.name();
    auto size = monitor.size();
    auto position = monitor.position();
    d.size = {size.width, size.height};
    d.position = {position.x, position.y};
    d.scale_factor = monitor.scale_factor();
    return d;
}

}  // namespace

std::optional<MonitorDescription> monitor_containing(double x, double y) {
    macos::DisplayRegistryLock still;
    for (const auto& monitor : kesh::monitor::available_monitors()) {
        if (macos::CGRectContainsPoint(macos::CGDisplayBounds(monitor.display_id()), macos::CGPoint{x, y}))
            return describe_monitor(monitor);
    }
    return std::nullopt;
}

}  // namespace shell
