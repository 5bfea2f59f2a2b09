#include "platform/macos/testing/testing_dock.h"

#include "platform/macos/desktop/dock_internal.h"

namespace macos::testing {

void reset_dock() {
    detail::with_dock([](detail::DockRecord& d) { d = detail::DockRecord(); });
}

void set_dock_tile_available(bool available) {
    detail::with_dock([&](detail::DockRecord& d) { d.tile_available = available; });
}

std::vector<DockFill> dock_fills() {
    std::vector<DockFill> out;
    detail::with_dock([&](detail::DockRecord& d) { out = d.fills; });
    return out;
}

int dock_tile_displays() {
    int out = 0;
    detail::with_dock([&](detail::DockRecord& d) { out = d.displays; });
    return out;
}

std::vector<ProcessApplicationTransformState> process_transformations() {
    std::vector<ProcessApplicationTransformState> out;
    detail::with_dock([&](detail::DockRecord& d) { out = d.transformations; });
    return out;
}

}  // namespace macos::testing
