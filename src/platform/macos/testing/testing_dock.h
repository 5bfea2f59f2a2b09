#pragma once
// Test hooks of the Dock stand-in. Tests only: production code never includes this header.

#include <optional>
#include <vector>

#include "platform/macos/appkit/dock_tile.h"

namespace macos::testing {

// Forgets the tile (a new one, no badge, no content view, one Dock tile), the fills, the
// displays and the process transformations.
void reset_dock();
// The Dock has no tile for the application (false), or has again (true).
void set_dock_tile_available(bool available);
// Every path filled since the last reset, in order.
std::vector<DockFill> dock_fills();
// How many times the tile was displayed.
int dock_tile_displays();
// Every transformation of the process, in order (kProcessTransformTo... values).
std::vector<ProcessApplicationTransformState> process_transformations();

}  // namespace macos::testing
