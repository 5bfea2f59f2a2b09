#include "app/shutdown.h"

#include <unistd.h>

#include "app/logging_setup.h"
#include "bridges/stdio_api/output.h"
#include "shell/runtime.h"
#include "support/log.h"
#include "support/spawn_task.h"

namespace pellory_host {
namespace {

// The shell reports its own failures under its own target.
constexpr const char* kShellTarget = "shell::app";

asio::awaitable<void> async_main_shutdown_task(shell::AppHandle app, ShutdownReceiver receiver) {
    // A signal, the last sender gone, or missed signals: each ends the wait the same way.
    co_await receiver.recv();
    support::log::info(kLogTarget, "Shutdown signal received, exiting.");
    if (auto sent = app.exit(0); !sent) {
        support::log::error(kShellTarget, "failed to exit: " + sent.error().message);
        app.cleanup_before_exit();
        (void)stdio_api::LineWriter::standard_output().flush(stdio_api::kExitFlushLimit);
        ::_exit(0);
    }
}

}  // namespace

std::pair<ShutdownSender, ShutdownReceiver> shutdown_channel() { return support::channel::broadcast<ShutdownSignal>(); }

void start_shutdown_task(shell::AppHandle app, ShutdownReceiver receiver) {
    support::spawn_task(shell::async_runtime::handle(), "shutdown",
                        async_main_shutdown_task(std::move(app), std::move(receiver)));
}

}  // namespace pellory_host
