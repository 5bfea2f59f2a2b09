#pragma once
// The two run-loop observers that drive event delivery: the begin observer runs when the main
// run loop has just woken, the end observer when it is about to wait (and when it exits).
// Their context is a weak reference to the event loop's PanicInfo.

#include "platform/macos/core_foundation/run_loop.h"

namespace kesh::platform_impl::platform {

void control_flow_begin_handler(macos::CFRunLoopObserverRef observer, macos::CFRunLoopActivity activity, void* info);
void control_flow_end_handler(macos::CFRunLoopObserverRef observer, macos::CFRunLoopActivity activity, void* info);

}  // namespace kesh::platform_impl::platform
