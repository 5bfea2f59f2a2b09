#pragma once
// Shutdown: the one-slot broadcast signal and the task that turns it into the event loop's exit.

#include "shell/app_handle.h"
#include "support/channels.h"

namespace pellory_host {

struct ShutdownSignal {};

using ShutdownSender = support::channel::BroadcastSender<ShutdownSignal>;
using ShutdownReceiver = support::channel::BroadcastReceiver<ShutdownSignal>;

// A broadcast channel of empty values with one slot.
std::pair<ShutdownSender, ShutdownReceiver> shutdown_channel();

// Starts the shutdown task on the shell's runtime: waits for a signal (or for every sender to
// be gone), logs "Shutdown signal received, exiting." and asks the event loop to exit with 0.
// When the loop is gone it logs "failed to exit: ", cleans up and ends the process with 0.
void start_shutdown_task(shell::AppHandle app, ShutdownReceiver receiver);

}  // namespace pellory_host
