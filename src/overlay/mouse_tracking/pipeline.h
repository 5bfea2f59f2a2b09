#pragma once
// The pointer-event pipeline: the observer's events become mouse events on the main thread,
// cross to a worker through a bounded channel, and each surviving event makes one pass over
// every window with tracking areas. The plugin's set-up also starts the monitor producer.

#include <functional>
#include <optional>

#include "overlay/mouse_tracking/tracking_state.h"
#include "platform/macos/appkit/ns_event.h"
#include "shell/app_handle.h"

namespace pellory_host::mouse_tracking {

inline constexpr std::size_t kPointerChannelCapacity = 1000;
inline constexpr std::size_t kMonitorChannelCapacity = 10;

// The listener block's conversion: a left press, a left release or a move without a button,
// in desktop points from the primary screen's top-left corner; none for any other event, off
// the main thread, or without a screen.
std::optional<MouseEvent> mouse_event_from(const macos::NSEvent& event);

// The backlog collapse: starting from `first`, drains `next` without waiting and runs `pass`
// once for the newest event of each run of one kind, in order.
void collapse_backlog(MouseEvent first, const std::function<std::optional<MouseEvent>()>& next,
                      const std::function<void(const MouseEvent&)>& pass);

// The plugin's hooks. Main thread.
shell::Result<void> mouse_tracking_plugin_setup(shell::AppHandle& app);
void mouse_tracking_plugin_drop(shell::AppHandle& app);

}  // namespace pellory_host::mouse_tracking
