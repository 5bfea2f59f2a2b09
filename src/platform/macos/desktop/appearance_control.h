#pragma once
// Controls for the system's appearance. The stand-in's own controls; tests reach them through
// testing_appearance.h.

#include <string_view>

namespace macos::internal {

// Switches the system's appearance (light: "NSAppearanceNameAqua", dark:
// "NSAppearanceNameDarkAqua") and posts the theme-change notification, as the user's switch does.
void set_system_appearance(std::string_view name);
// Back to light, without a notification.
void reset_system_appearance();

}  // namespace macos::internal
