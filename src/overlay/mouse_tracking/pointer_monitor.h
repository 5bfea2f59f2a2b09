#pragma once
// The monitor under the pointer: the pointer's location, the change detector of the
// once-a-second producer, and the producer task itself.

#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <optional>

#include "overlay/pointer_events/pointer_events.h"
#include "platform/macos/core_graphics/geometry.h"
#include "shell/app_handle.h"
#include "shell/window.h"
#include "support/channels.h"

namespace pellory_host::mouse_tracking {

// The monitor now under the pointer; none when no display holds it.
struct MonitorChangeEvent {
    std::optional<shell::MonitorDescription> monitor;
};

// The pointer's location in desktop points (origin at the primary display's top-left corner),
// read from a new event; none when the event source or the event cannot be made.
std::optional<macos::CGPoint> pointer_location();

pointer_events::Monitor monitor_of(const shell::MonitorDescription& description);

// Two monitors are the same when both are absent, or both present with equal size, scale factor
// (NaN equals nothing), name and position: identical displays at different places differ.
bool same_monitor(const std::optional<shell::MonitorDescription>& a, const std::optional<shell::MonitorDescription>& b);

// The producer's memory: what it sent last.
class MonitorChangeDetector {
public:
    // Reads the pointer and the displays; the change to send, or none when nothing changed (or
    // the pointer could not be read).
    std::optional<MonitorChangeEvent> poll();

private:
    std::optional<shell::MonitorDescription> last_;
};

// What the producer waits on: the monotonic clock, and a sleep until an instant of it.
struct ProducerClock {
    using time_point = std::chrono::steady_clock::time_point;
    std::function<time_point()> now;
    std::function<asio::awaitable<void>(time_point)> sleep_until;
};

// The producer's loop: `poll` at most once a second (from the start of one poll to the start of
// the next; one that ran late is followed at once), each change sent, waiting while the channel
// is full; ends when the receiver is gone.
asio::awaitable<void> produce_monitor_change_events(support::channel::Sender<MonitorChangeEvent> sender,
                                                    std::function<std::optional<MonitorChangeEvent>()> poll,
                                                    ProducerClock clock);

// Starts the loop on the runtime with the pointer and the displays, on the steady clock.
void start_producing_monitor_change_events(shell::AppHandle app, support::channel::Sender<MonitorChangeEvent> sender);

}  // namespace pellory_host::mouse_tracking
