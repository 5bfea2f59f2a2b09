#include "overlay/mouse_tracking/pipeline.h"

#include <asio/strand.hpp>
#include <memory>

#include "native/mouse_events_observer.h"
#include "overlay/mouse_tracking/pointer_monitor.h"
#include "overlay/mouse_tracking/shell_windows.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/foundation/thread.h"
#include "shell/runtime.h"
#include "support/channels.h"
#include "support/spawn_task.h"

namespace pellory_host::mouse_tracking {
namespace {

namespace channel = support::channel;

// The observer and its listener, kept alive here (the observer holds listeners weakly).
// Touched only on the main thread.
struct MonitoringState {
    std::shared_ptr<native::MouseEventsObserver> observer;
    std::shared_ptr<native::BlockBasedMouseEventsObserverListener> listener;
};
// Never destroyed: the pair lives until the process ends, also past the runtime's end.
std::optional<MonitoringState>& monitoring_state() {
    static auto* slot = new std::optional<MonitoringState>();
    return *slot;
}

asio::awaitable<void> consume_pointer_events(shell::AppHandle app, std::shared_ptr<PluginState> state,
                                             std::shared_ptr<channel::Receiver<MouseEvent>> events) {
    ShellWindowDirectory directory(app);
    for (;;) {
        auto first = co_await events->recv();
        if (!first) co_return;
        collapse_backlog(
            *first, [&] { return events->try_recv(); },
            [&](const MouseEvent& e) { send_mouse_event(*state, directory, e); });
    }
}

asio::awaitable<void> consume_monitor_changes(shell::AppHandle app,
                                              std::shared_ptr<channel::Receiver<MonitorChangeEvent>> changes) {
    for (;;) {
        auto change = co_await changes->recv();
        if (!change) co_return;
        pointer_events::PointerMonitorDidChange payload;
        if (change->monitor) payload.monitor = monitor_of(*change->monitor);
        // To the empty label: only listeners without a target hear it.
        (void)app.emit_to("", pointer_events::kPointerMonitorDidChange,
                          nlohmann::json(pointer_events::to_json(payload)));
    }
}

}  // namespace

std::optional<MouseEvent> mouse_event_from(const macos::NSEvent& event) {
    MouseEventKind kind;
    switch (event.type) {
        case macos::NSEventTypeLeftMouseDown:
            kind = MouseEventKind::down;
            break;
        case macos::NSEventTypeLeftMouseUp:
            kind = MouseEventKind::up;
            break;
        case macos::NSEventTypeMouseMoved:
            kind = MouseEventKind::move;
            break;
        default:
            return std::nullopt;
    }
    macos::NSPoint p = event.locationInWindow;
    if (!macos::NSThread::isMainThread()) return std::nullopt;
    if (event.windowNumber != 0) {
        if (auto window = macos::NSWindow::window_with_number(event.windowNumber)) {
            p.x += window->frame().origin.x;
            p.y += window->frame().origin.y;
        }
    }
    auto screens = macos::NSScreen::screens();
    if (screens.empty()) return std::nullopt;
    const macos::NSRect f = screens.front()->frame();
    return MouseEvent{p.x - f.origin.x, f.origin.y + f.size.height - p.y, kind};
}

void collapse_backlog(MouseEvent first, const std::function<std::optional<MouseEvent>()>& next,
                      const std::function<void(const MouseEvent&)>& pass) {
    MouseEvent held = first;
    while (auto n = next()) {
        if (n->kind != held.kind) pass(held);
        held = *n;
    }
    pass(held);
}

shell::Result<void> mouse_tracking_plugin_setup(shell::AppHandle& app) {
    app.manage_shared(std::make_shared<PluginState>());
    auto state = app.try_state<PluginState>();

    auto [pointer_tx, pointer_rx] = channel::bounded<MouseEvent>(kPointerChannelCapacity);
    auto [monitor_tx, monitor_rx] = channel::bounded<MonitorChangeEvent>(kMonitorChannelCapacity);

    // One consumer: both channels are served on one strand, one event at a time.
    auto strand = asio::make_strand(shell::async_runtime::handle());
    support::spawn_task(
        strand, "pointer events",
        consume_pointer_events(app, state, std::make_shared<channel::Receiver<MouseEvent>>(std::move(pointer_rx))));
    support::spawn_task(
        strand, "monitor changes",
        consume_monitor_changes(app, std::make_shared<channel::Receiver<MonitorChangeEvent>>(std::move(monitor_rx))));

    auto listener = native::BlockBasedMouseEventsObserverListener::initWithBlock(
        [sender = std::move(pointer_tx)](const macos::NSEvent& event) {
            // A full or closed channel drops the event; the main thread never waits.
            if (auto e = mouse_event_from(event)) (void)sender.try_send(*e);
        });
    auto observer = native::MouseEventsObserver::init();
    observer->addListener(listener);
    monitoring_state() = MonitoringState{std::move(observer), std::move(listener)};

    start_producing_monitor_change_events(app, std::move(monitor_tx));
    return {};
}

void mouse_tracking_plugin_drop(shell::AppHandle&) { monitoring_state().reset(); }

}  // namespace pellory_host::mouse_tracking
