#pragma once
// The per-window focus policy and the activation and cursor wrappers: methods added to NSWindow
// that the host reaches only by selector through the object runtime.
//
//   vlFocusPolicy / setVLFocusPolicy:          the policy, kept on the window (0 when never set)
//   setPreventsActivationSafe: / preventsActivationSafe
//   setSetsCursorInBackgroundSafe: (instance: tag bit 0x20; class: the connection property)
//   setAllowsCursorRectsWhenInactiveSafe:
//   vl_canBecomeKeyWindowWithFallback:, vl_canBecomeMainWindowWithFallback:, vl__isNonactivatingPanel
//
// A wrapper whose private call the running system lacks does nothing (or answers NO).

#include <functional>

#include "platform/macos/objc/objc_runtime.h"

namespace native {

// The window's own answer, asked only when the policy leaves the decision to it.
using FallbackBlock = std::function<objc::BOOL()>;

// The policies the host sends; any other number stored behaves as `Default`.
enum class VLWindowFocusPolicy : std::int64_t { Default = 0, DisallowKeyAndMain = 1, KeyOnly = 2, KeyAndMain = 3 };

// Adds the focus-policy and wrapper methods to NSWindow (once per process; any thread).
void load_focus_policy_category();

}  // namespace native
