#pragma once
// The one way the process stops on a broken invariant: report, then abort.

#include <source_location>
#include <string>
#include <string_view>

namespace support {

// Called before the report is written (crash reporting captures and flushes here), on the
// failing thread.
using FatalHook = void (*)(std::string_view message);
void set_fatal_hook(FatalHook hook);

// Runs the hook, then writes the report to standard error in one line, naming the thread and
// where the call was made:
//   thread 'doc-server' panicked at src/bridges/document_api/router.cpp:120: message
// then aborts. Never returns. Reports are made one at a time: a fatal error that comes while
// another thread's report is being made waits for it, makes its own, and the process aborts
// after the last. One that comes from inside this thread's own hook runs no hook: both lines go
// out, the first failure's first.
[[noreturn]] void fatal(std::string_view message, std::source_location location = std::source_location::current());

// Writes text to standard error, waiting at most a second for a reader that is behind (through
// the process-wide StderrSink's descriptor once it exists): no allocation, no lock, safe in a
// signal handler. For reports on the way to an abort.
void write_stderr(std::string_view text);

// Routes std::terminate into fatal(), with the message of the exception that ended the process
// ("uncaught exception: " and its what()).
void install_terminate_handler();

}  // namespace support

#define PELLORY_CHECK(cond, message)                                                             \
    do {                                                                                         \
        if (!(cond)) ::support::fatal(std::string("check failed: ") + #cond + ": " + (message)); \
    } while (0)
