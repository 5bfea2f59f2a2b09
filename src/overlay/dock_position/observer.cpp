#include "overlay/dock_position/observer.h"

#include <memory>
#include <mutex>
#include <optional>

#include "platform/macos/core_graphics/display.h"
#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/foundation/thread.h"
#include "platform/macos/foundation/user_defaults.h"
#include "platform/macos/objc/objc_runtime.h"
#include "shell/runtime.h"
#include "support/channels.h"
#include "support/fatal.h"
#include "support/log.h"
#include "support/spawn_task.h"

namespace pellory_host::dock_position {
namespace {

using support::channel::Receiver;
using support::channel::Sender;

// The sending end towards the dock task. Written on the main thread before the observer is
// registered, read only on the main thread afterwards.
std::optional<Sender<DockPosition>>& OBSERVER_TX() {
    static auto* slot = new std::optional<Sender<DockPosition>>();
    return *slot;
}

void screen_parameters_did_change(objc::id, objc::SEL, objc::id) {
    auto& tx = OBSERVER_TX();
    if (!tx) return;
    if (!macos::NSThread::isMainThread()) return;
    (void)tx->send(compute_dock_position());  // a gone dock task drops the value
}

void dock_position_observer_registration() {
    if (!macos::NSThread::isMainThread()) {
        support::log::error(kTarget, "Failed to get main thread marker, despite running on main thread");
        return;
    }
    // One observer for the life of the process; a later set-up only replaces the dock task
    // that its notifications reach.
    static std::once_flag once;
    std::call_once(once, [] {
        objc::Class* ns_object = objc::objc_getClass("NSObject");
        if (!ns_object) support::fatal("NSObject class not found");
        objc::Class* cls = objc::objc_allocateClassPair(ns_object, "DockPositionObserver");
        if (!cls) support::fatal("Failed to create class builder");
        objc::class_addMethod(cls, objc::sel("screenParametersDidChange:"), objc::imp(screen_parameters_did_change),
                              "v@:@");
        objc::objc_registerClassPair(cls);
        objc::id observer = objc::class_createInstance(cls);  // kept for the life of the process
        if (!observer) support::fatal("Failed to create observer instance");
        macos::NSNotificationCenter::defaultCenter().addObserver(
            observer, objc::sel("screenParametersDidChange:"),
            macos::NSApplicationDidChangeScreenParametersNotification, nullptr);
    });
}

// The state comes from the set-up hook: a task that first runs once the application has let its
// states go (a host that ends as soon as it starts, on a busy machine) still has it.
asio::awaitable<void> dock_task(shell::AppHandle app, std::shared_ptr<DockPositionState> state,
                                Receiver<DockPosition> rx, Announce announce) {
    while (auto position = co_await rx.recv()) {
        if (*position == state->get()) continue;
        state->set(*position);
        if (announce) announce(app, *position);
    }
}

}  // namespace

DockPosition compute_dock_position() {
    auto defaults = macos::NSUserDefaults::initWithSuiteName("com.apple.dock");
    if (!defaults) return DockPosition::Bottom;
    auto orientation = defaults->stringForKey("orientation");
    if (!orientation) return DockPosition::Bottom;
    if (*orientation == "left") return DockPosition::Left;
    if (*orientation == "right") return DockPosition::Right;
    if (*orientation == "bottom") return DockPosition::Bottom;
    return DockPosition::Unknown;
}

shell::Result<void> dock_position_plugin_setup(shell::AppHandle& app, Announce announce) {
    app.manage_shared(std::make_shared<DockPositionState>());  // an existing one stays
    auto state = app.try_state<DockPositionState>();
    if (!state) support::fatal("DockPositionState is not managed after it was put in");
    auto [tx, rx] = support::channel::unbounded<DockPosition>();
    support::spawn_task(shell::async_runtime::handle(), "dock position",
                        dock_task(app, std::move(state), std::move(rx), std::move(announce)));
    OBSERVER_TX() = std::move(tx);
    if (app.on_main_thread()) {
        dock_position_observer_registration();
    } else {
        (void)app.run_on_main_thread(dock_position_observer_registration);
    }
    return {};
}

}  // namespace pellory_host::dock_position
