#pragma once
// A progress bar drawn over the application icon in the Dock tile: one indicator of the
// run-time class KeshProgressIndicator, created on first use and reused, drawn as a rounded bar
// whose colour follows the progress state.

#include <cstdint>
#include <optional>

#include "platform/macos/appkit/dock_tile.h"

namespace kesh::platform_impl::platform::progress_bar {

enum class ProgressState : std::uint8_t { None = 0, Normal = 1, Indeterminate = 2, Paused = 3, Error = 4 };

// Each field is applied only when present.
struct ProgressBarState {
    std::optional<ProgressState> state;
    std::optional<std::uint64_t> progress;  // percent; above 100 counts as 100
};

// Creates the indicator if needed, applies the request and redraws the tile. Nothing without a
// Dock tile. Main thread.
void set_progress_indicator(const ProgressBarState& request);

// The class KeshProgressIndicator, declared once per process.
objc::Class* create_progress_indicator_class();

// The drawRect: of KeshProgressIndicator.
void draw_progress_bar(objc::id indicator, objc::SEL, macos::NSRect rect);

}  // namespace kesh::platform_impl::platform::progress_bar
