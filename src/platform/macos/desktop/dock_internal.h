#pragma once
// The Dock's side of the stand-in, shared with its test hooks; not for use outside
// src/platform/macos.

#include <functional>
#include <memory>
#include <vector>

#include "platform/macos/appkit/dock_tile.h"

namespace macos::detail {

struct DockRecord {
    std::unique_ptr<NSDockTile> tile = std::make_unique<NSDockTile>();
    bool tile_available = true;
    NSColor current{0, 0, 0, 1};
    std::vector<DockFill> fills;
    int displays = 0;
    std::vector<ProcessApplicationTransformState> transformations;
};

// Runs f with the record, under its lock.
void with_dock(const std::function<void(DockRecord&)>& f);

}  // namespace macos::detail
