#include "windowing/platform_impl/macos/observer.h"

#include <memory>

#include "support/fatal.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/event_loop.h"

namespace kesh::platform_impl::platform {
namespace {

void require_panic_info(void* info) {
    auto* weak = static_cast<std::weak_ptr<PanicInfo>*>(info);
    if (!weak || weak->expired()) {
        support::fatal("The panic info must exist here. This failure indicates a developer error.");
    }
}

}  // namespace

void control_flow_begin_handler(macos::CFRunLoopObserverRef, macos::CFRunLoopActivity activity, void* info) {
    if (activity != macos::kCFRunLoopAfterWaiting) return;
    require_panic_info(info);
    AppState::wakeup();
}

void control_flow_end_handler(macos::CFRunLoopObserverRef, macos::CFRunLoopActivity activity, void* info) {
    if (activity != macos::kCFRunLoopBeforeWaiting) return;  // kCFRunLoopExit: nothing to do
    require_panic_info(info);
    AppState::cleared();
}

}  // namespace kesh::platform_impl::platform
