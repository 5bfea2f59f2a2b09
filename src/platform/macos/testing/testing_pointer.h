#pragma once
// Test hooks for the pointer. Production code never includes this header.

#include "platform/macos/desktop/pointer_control.h"

namespace macos::testing {

using internal::mouse_associated;
using internal::reset_pointer;
using internal::set_associate_error;
using internal::set_warp_error;
using internal::warps;

}  // namespace macos::testing
