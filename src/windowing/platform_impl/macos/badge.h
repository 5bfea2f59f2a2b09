#pragma once
// The text badge of the application's Dock tile.

#include <optional>
#include <string>

namespace kesh::platform_impl::platform::badge {

// Sets the badge to the label as given (the empty text included); nullopt removes it. Main thread.
void set_badge_label(const std::optional<std::string>& label);

}  // namespace kesh::platform_impl::platform::badge
