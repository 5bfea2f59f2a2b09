#pragma once
// Exclusive use of a display (CoreGraphics): capturing and releasing it, switching its mode,
// restoring the user's configuration, and the fades that hide the switch. Any thread.

#include <cstdint>

#include "platform/macos/core_graphics/display.h"

namespace macos {

using CGDisplayFadeReservationToken = std::uint32_t;
using CGDisplayReservationInterval = float;
using CGDisplayBlendFraction = float;
using CGDisplayFadeInterval = float;
inline constexpr CGDisplayBlendFraction kCGDisplayBlendNormal = 0.0f;
inline constexpr CGDisplayBlendFraction kCGDisplayBlendSolidColor = 1.0f;
inline constexpr CGDisplayFadeReservationToken kCGDisplayFadeReservationInvalidToken = 0;

CGError CGDisplayCapture(CGDirectDisplayID display);
CGError CGDisplayRelease(CGDirectDisplayID display);
// Switches a display to the mode (the options are unused: pass null).
CGError CGDisplaySetDisplayMode(CGDirectDisplayID display, CGDisplayModeRef mode, const void* options);
// Every display back to the mode the user chose.
void CGRestorePermanentDisplayConfiguration();
CGError CGAcquireDisplayFadeReservation(CGDisplayReservationInterval seconds, CGDisplayFadeReservationToken* token);
CGError CGDisplayFade(CGDisplayFadeReservationToken token, CGDisplayFadeInterval duration, CGDisplayBlendFraction start,
                      CGDisplayBlendFraction end, float red, float green, float blue, bool synchronous);
CGError CGReleaseDisplayFadeReservation(CGDisplayFadeReservationToken token);
// The level of the shield a captured display shows above every window.
std::int32_t CGShieldingWindowLevel();

}  // namespace macos
