#pragma once
// Shared state of the stand-in desktop's event taps and permissions; not for use outside
// src/platform/macos.

#include <optional>
#include <vector>

#include "platform/macos/core_graphics/event_tap.h"
#include "platform/macos/foundation/process_info.h"

namespace macos::internal {

void set_accessibility_trusted(bool trusted);
bool accessibility_trusted();
// The prompt option of the last trust check with options (none before the first).
std::optional<bool> last_accessibility_prompt();

void set_tap_creation_refused(bool refused);
// Every CGEventTapEnable call made on the tap, in order.
std::vector<bool> tap_enable_calls(CFMachPortRef tap);
// The taps that are still valid.
int live_tap_count();

void set_operating_system_version(NSOperatingSystemVersion version);

}  // namespace macos::internal
