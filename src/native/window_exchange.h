#pragma once
// The window method exchange: once installed, every window initialised through
// initWithContentRect:styleMask:backing:defer: passes through an exchanged initializer that
// gives the windowing layer's KeshWindow and WebKit's _WKInspectorWindow their focus-policy
// answers (once per class, at the first window of the class) and configures each inspector
// window (no activation, cursor while inactive, no hiding, policy keyOnly).

#include "platform/macos/objc/objc_runtime.h"

extern "C" {
// Installs the exchanged window initializer, once per process.
void swizzle_nswindow_initializer();
}

namespace native {

// Exchanges the implementations of the class's target method and the exchanged method (both
// looked up through the superclasses). A target the class only inherits first gets an entry of
// its own that forwards to the superclass, so the superclass keeps its behaviour. NO, and
// nothing changed, when either method is missing.
objc::BOOL swapInstanceMethods(objc::Class* cls, objc::SEL target, objc::SEL exchanged);

// Each installs its class's key, main and non-activating-panel answers, once per process.
void swizzle_keshWindow_methods();
void swizzle_wkInspectorWindow_methods();

}  // namespace native
