// The Dock-tile operations of a window: they act on the application's tile.
#include "windowing/platform_impl/macos/badge.h"
#include "windowing/platform_impl/macos/progress_bar.h"
#include "windowing/platform_impl/macos/window.h"

namespace kesh::platform_impl::platform {

void UnownedWindow::set_badge_label(const std::optional<std::string>& label) { badge::set_badge_label(label); }

void UnownedWindow::set_progress_bar(const progress_bar::ProgressBarState& request) {
    progress_bar::set_progress_indicator(request);
}

}  // namespace kesh::platform_impl::platform
