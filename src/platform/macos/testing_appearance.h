#pragma once
// Test hooks for the system's appearance. Production code never includes this header.

#include <string_view>

namespace macos::testing {

// Switches the system's appearance (light: "NSAppearanceNameAqua", dark:
// "NSAppearanceNameDarkAqua") and posts the theme-change notification, as the user's switch does.
void set_system_appearance(std::string_view name);
// Back to light, without a notification.
void reset_system_appearance();

}  // namespace macos::testing
