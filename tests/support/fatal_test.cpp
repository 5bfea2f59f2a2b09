// The fatal path as a failing program meets it: a failure inside its own report's hook, and
// std::terminate naming what ended the process.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "support/fatal.h"

namespace {

void hook_that_fails(std::string_view) { support::fatal("the report failed"); }

TEST(FatalPath, AFailureInsideItsOwnReportsHookEndsWithBothLinesTheFirstFailureFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            support::set_fatal_hook(&hook_that_fails);
            support::fatal("invariant broken");
        },
        "panicked at tests/support/fatal_test\\.cpp:[0-9]+: invariant broken\n"
        "thread '[^']+' panicked at tests/support/fatal_test\\.cpp:[0-9]+: the report failed\n");
}

TEST(FatalPath, TerminateNamesWhatEndedTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        void (*end)();
        const char* message;
    };
    const Row rows[] = {
        {"a standard exception escaping a thread",
         [] { std::thread([] { throw std::runtime_error("the disk is gone"); }).join(); },
         "uncaught exception: the disk is gone"},
        {"another thrown value", [] { std::thread([] { throw 42; }).join(); }, "uncaught exception of unknown type"},
        {"no exception at all", [] { std::terminate(); }, "terminate called without an active exception"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(
            {
                support::install_terminate_handler();
                row.end();
            },
            std::string("panicked at src/support/fatal\\.cpp:[0-9]+: ") + row.message + "\n");
    }
}

}  // namespace
