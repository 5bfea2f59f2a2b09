#pragma once
// Monitors for the layers above: the active displays, the one under a point, and each one's
// name, size, position and scale factor. Any thread.

#include <optional>
#include <vector>

#include "windowing/platform_impl/macos/monitor.h"

namespace kesh::monitor {

using MonitorHandle = platform_impl::platform::MonitorHandle;

// The active displays in the display services' order, the main display first.
inline std::vector<MonitorHandle> available_monitors() { return platform_impl::platform::available_monitors(); }
// The first monitor whose bounds contain the point (points, global display space).
inline std::optional<MonitorHandle> from_point(double x, double y) { return platform_impl::platform::from_point(x, y); }

}  // namespace kesh::monitor
