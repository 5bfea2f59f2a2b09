#include "windowing/platform_impl/macos/event_loop.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/macos/appkit/application.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"
#include "windowing/platform_impl/macos/app.h"
#include "windowing/platform_impl/macos/app_delegate.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/observer.h"

namespace kesh::platform_impl::platform {
namespace {

void event_loop_proxy_handler(void*) {}

// The observer's context: a weak reference to the panic info, released with the observer.
void add_observer(macos::CFOptionFlags activities, macos::CFIndex order, macos::CFRunLoopObserverCallBack callout,
                  const std::shared_ptr<PanicInfo>& panic_info) {
    auto release = [](const void* info) { delete static_cast<const std::weak_ptr<PanicInfo>*>(info); };
    macos::CFRunLoopObserverContext context{0, new std::weak_ptr<PanicInfo>(panic_info), nullptr, release, nullptr};
    auto* observer =
        macos::CFRunLoopObserverCreate(macos::kCFAllocatorDefault, activities, true, order, callout, &context);
    macos::CFRunLoopAddObserver(macos::CFRunLoopGetMain(), observer, macos::kCFRunLoopCommonModes);
    macos::CFRelease(observer);  // the run loop keeps it
}

}  // namespace

objc::Strong<objc::Object> create_event_loop_parts(const std::shared_ptr<PanicInfo>& panic_info) {
    add_observer(macos::kCFRunLoopAfterWaiting, std::numeric_limits<macos::CFIndex>::min(), control_flow_begin_handler,
                 panic_info);
    add_observer(macos::kCFRunLoopBeforeWaiting | macos::kCFRunLoopExit, std::numeric_limits<macos::CFIndex>::max(),
                 control_flow_end_handler, panic_info);

    if (!macos::NSThread::isMainThread()) support::fatal("On macOS, `EventLoop` must be created on the main thread!");

    auto* app = shared_kesh_application();
    auto delegate = new_app_delegate();
    {
        macos::NSAutoreleasePool pool;
        app->setDelegate(delegate.get());
    }
    return delegate;
}

void require_main_thread(const char* what, std::source_location location) {
    if (!macos::pthread_main_np()) {
        support::fatal(std::string("On macOS, `EventLoop::") + what + "` must be called on the main thread!", location);
    }
}

int32_t run_application() {
    macos::NSAutoreleasePool pool;
    auto* app = macos::NSApplication::sharedApplication();
    macos::exception_trap([&] { app->run(); });
    return AppState::exit();
}

macos::CFRunLoopSourceRef create_proxy_source() {
    macos::CFRunLoopSourceContext context;
    context.perform = event_loop_proxy_handler;
    auto* source = macos::CFRunLoopSourceCreate(macos::kCFAllocatorDefault,
                                                std::numeric_limits<macos::CFIndex>::max() - 1, &context);
    auto* main = macos::CFRunLoopGetMain();
    macos::CFRunLoopAddSource(main, source, macos::kCFRunLoopCommonModes);
    macos::CFRunLoopWakeUp(main);
    return source;
}

void signal_proxy_source(macos::CFRunLoopSourceRef source) {
    macos::CFRunLoopSourceSignal(source);
    macos::CFRunLoopWakeUp(macos::CFRunLoopGetMain());
}

}  // namespace kesh::platform_impl::platform
