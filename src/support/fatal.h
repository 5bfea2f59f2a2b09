#pragma once
// The one way the process stops on a broken invariant: report, then abort.

#include <string>
#include <string_view>

namespace support {

// Called before the report is written (crash reporting captures and flushes here).
using FatalHook = void (*)(std::string_view message);
void set_fatal_hook(FatalHook hook);

// Writes "message" to standard error after the hook ran, then aborts. Never returns.
[[noreturn]] void fatal(std::string_view message);

// Writes text to standard error, waiting at most a second for a reader that is behind (through
// the process-wide StderrSink's descriptor once it exists): no allocation, no lock, safe in a
// signal handler. For reports on the way to an abort.
void write_stderr(std::string_view text);

// Routes std::terminate (an uncaught exception) into fatal().
void install_terminate_handler();

}  // namespace support

#define PELLORY_CHECK(cond, message)                                                             \
    do {                                                                                         \
        if (!(cond)) ::support::fatal(std::string("check failed: ") + #cond + ": " + (message)); \
    } while (0)
