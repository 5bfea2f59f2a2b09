#pragma once
// The displays as the shell describes them, read on the calling thread (any thread).

#include <optional>

#include "shell/window.h"

namespace shell {

// The first active display, in the display list's order, whose bounds hold the desktop point
// (points, origin at the primary display's top-left corner); none when no display does.
std::optional<MonitorDescription> monitor_containing(double x, double y);

}  // namespace shell
