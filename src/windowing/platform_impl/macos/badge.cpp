#include "windowing/platform_impl/macos/badge.h"

#include "platform/macos/appkit/dock_tile.h"
#include "platform/macos/foundation/exception_trap.h"

namespace kesh::platform_impl::platform::badge {

void set_badge_label(const std::optional<std::string>& label) {
    if (macos::NSDockTile* tile = macos::application_dock_tile()) macos::trapped([&] { tile->setBadgeLabel(label); });
}

}  // namespace kesh::platform_impl::platform::badge
