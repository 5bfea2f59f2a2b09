#pragma once
// Controls for the pointer. The stand-in's own controls; tests reach them through
// testing_pointer.h.

#include <vector>
#include "platform/macos/core_graphics/display.h"

namespace macos::internal {

// Makes the next CGWarpMouseCursorPosition or CGAssociateMouseAndMouseCursorPosition calls fail
// with these codes (kCGErrorSuccess: succeed again).
void set_warp_error(CGError error);
void set_associate_error(CGError error);
// The points the pointer was warped to (global display space), oldest first.
std::vector<CGPoint> warps();
// Whether mouse and pointer are associated (true unless the last successful call said false).
bool mouse_associated();
// Back to the pointer at (0, 0) with nothing held, no failures and no warps recorded.
void reset_pointer();

}  // namespace macos::internal
