#pragma once
// Test hooks of the stand-in desktop's event taps and permissions. Tests only: production code
// never includes this header.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/macos/core_graphics/event_tap.h"
#include "platform/macos/foundation/process_info.h"

namespace macos::testing {

// Grants (the default) or denies the accessibility permission.
void set_accessibility_trusted(bool trusted);
// The prompt option of the last trust check with options; none before the first.
std::optional<bool> last_accessibility_prompt();
// Makes the desktop refuse (or again accept) every new tap.
void refuse_tap_creation(bool refuse);

// The desktop posts a pointer event at (x, y) in desktop points with the given source
// user-data field; answers how many taps took it.
int post_pointer_event(CGEventType type, CGPoint location, std::int64_t user_data = 0);
// The system's time-out notice to every enabled tap; answers how many were told.
int raise_tap_timeout();

// Every CGEventTapEnable call made on the tap, in order.
std::vector<bool> tap_enable_calls(CFMachPortRef tap);
bool tap_is_enabled(CFMachPortRef tap);
int live_tap_count();

// The version the system reports (14.0.0 until set).
void set_operating_system_version(NSOperatingSystemVersion version);

}  // namespace macos::testing
