#include "platform/shell/monitors.h"

#include "platform/macos/display.h"
#include "windowing/platform_impl/macos/monitor.h"

namespace shell {
namespace {

MonitorDescription describe_monitor(const kesh::platform_impl::platform::MonitorHandle& monitor) {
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
    for (const auto& monitor : kesh::platform_impl::platform::available_monitors()) {
        if (macos::CGRectContainsPoint(macos::CGDisplayBounds(monitor.display_id()), macos::CGPoint{x, y}))
            return describe_monitor(monitor);
    }
    return std::nullopt;
}

}  // namespace shell
