#pragma once
// Test hooks for the system's appearance. Production code never includes this header.

#include "platform/macos/desktop/appearance_control.h"

namespace macos::testing {

using internal::reset_system_appearance;
using internal::set_system_appearance;

}  // namespace macos::testing
