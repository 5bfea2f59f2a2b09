#pragma once
// KeshApp: the application class. It sees every event before AppKit dispatches it: Command
// key-ups go straight to the key window, and mouse motion and button changes become device events.

#include <memory>

#include "platform/macos/appkit/application.h"

namespace kesh::platform_impl::platform {

class KeshApp final : public macos::NSApplication {
public:
    // An instance of the run-time class KeshApp (a subclass of NSApplication, declared once).
    KeshApp();

    void sendEvent(const macos::NSEvent& event) override;

    // sharedApplication sent to KeshApp: the shared application, a KeshApp if this came first.
    static macos::NSApplication* sharedApplication();
};

}  // namespace kesh::platform_impl::platform
