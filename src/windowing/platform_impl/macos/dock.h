#pragma once
// Showing or hiding the application's Dock icon, by moving the process between a foreground
// application and a UI-element application. A hide within one second of the last show is
// dropped.

#include "windowing/platform_impl/macos/app_delegate.h"

namespace kesh::platform_impl::platform {

// Main thread. The delegate keeps the time of the last show in its aux state.
void set_dock_visibility(objc::id delegate, bool visible);

}  // namespace kesh::platform_impl::platform
