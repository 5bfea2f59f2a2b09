#include "app/entry.h"

#include <exception>
#include <string>

#include "app/assembly.h"
#include "app/crash_reporting_hook.h"
#include "app/logging_setup.h"
#include "app/process_entry.h"
#include "support/fatal.h"
#include "support/runtime.h"

namespace pellory_host {

int main_entry(int argc, char** argv) {
    prepare_process();
    support::install_terminate_handler();

    // Crash reporting first, so every later failure is reported; then logging.
    [[maybe_unused]] SentryGuard sentry = setup_sentry();
    setup_logging();

    support::Runtime* runtime = nullptr;
    try {
        // Never released: the process ends inside async_main without tearing anything down.
        runtime = new support::Runtime();
    } catch (const std::exception& e) {
        support::fatal(std::string("failed to build the runtime: ") + e.what());
    }
    async_main(argc, argv, *runtime);
}

}  // namespace pellory_host
