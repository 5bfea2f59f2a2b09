#pragma once
// KeshApp: the application class, a run-time subclass of NSApplication. Its sendEvent: sees
// every event before AppKit dispatches it: Command key-ups go straight to the key window, and
// mouse motion and button changes become device events.

#include "platform/macos/appkit/application.h"
#include "platform/macos/objc/objc_runtime.h"

namespace kesh::platform_impl::platform {

// The class KeshApp, declared once per process on first use.
objc::Class* app_class();

// sharedApplication sent to KeshApp: the shared application, a KeshApp if this came first.
macos::NSApplication* shared_kesh_application();

}  // namespace kesh::platform_impl::platform
