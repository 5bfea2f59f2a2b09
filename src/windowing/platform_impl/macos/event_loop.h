#pragma once
// The non-generic steps of the event loop: the run-loop observers, the application object and
// its delegate, the application's run and the proxies' run-loop sources.

#include <cstdint>
#include <memory>
#include <source_location>

#include "platform/macos/core_foundation/run_loop.h"
#include "platform/macos/objc/objc_runtime.h"

namespace kesh::platform_impl::platform {

// A cell without data: the observers test through a weak reference that the loop still exists.
struct PanicInfo {};

// Event loop creation: adds the two observers to the main run loop, checks the main thread,
// makes the shared application a KeshApp and gives it a new delegate, which it returns (the
// application does not own its delegate).
objc::Strong<objc::Object> create_event_loop_parts(const std::shared_ptr<PanicInfo>& panic_info);

// The application's run on the main thread; the handler must be installed. Returns the exit code
// after LoopDestroyed was delivered and the handler removed.
int32_t run_application();

// Stops the program unless called on the main thread; the fatal error names the caller's place.
void require_main_thread(const char* what, std::source_location location = std::source_location::current());

// A proxy's own source, attached to the main run loop; the main run loop is woken.
macos::CFRunLoopSourceRef create_proxy_source();
// Signals the source and wakes the main run loop.
void signal_proxy_source(macos::CFRunLoopSourceRef source);

}  // namespace kesh::platform_impl::platform
