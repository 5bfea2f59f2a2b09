#include "app/shutdown.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/text_layer.h"
#include "shell/app_core.h"
#include "shell/runtime.h"
#include "support/runtime.h"

namespace pellory_host {
namespace {

// An app without an event loop, logging as text to standard error (the death tests match it).
shell::AppHandle app_without_a_loop() {
    support::log::install(nullptr, {std::make_shared<logging_setup::TextLayer>(support::StderrSink::standard_error())});
    static support::Runtime runtime(1);
    shell::async_runtime::set(runtime.executor());
    return shell::AppHandle(std::make_shared<shell::AppCore>());
}

// The event loop is gone (here: never existed), so the exit request cannot be queued: the
// task logs the shell's error, cleans up and still ends the process with status 0.
void shutdown_with_the_loop_gone() {
    shell::AppHandle app = app_without_a_loop();
    auto [tx, rx] = shutdown_channel();
    start_shutdown_task(app, std::move(rx));
    ASSERT_TRUE(tx.send(ShutdownSignal{}).sent());
    for (;;) ::pause();  // the task ends the process
}

TEST(ShutdownDeathTest, WithTheEventLoopGoneTheHostStillExitsZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutdown_with_the_loop_gone(), ::testing::ExitedWithCode(0),
                "Shutdown signal received, exiting\\.(.|\n)*ERROR shell::app: failed to exit: failed to send "
                "message to the webview");
}

// Every sender gone without a signal wakes the task just the same.
void shutdown_when_the_senders_are_gone() {
    shell::AppHandle app = app_without_a_loop();
    {
        auto [tx, rx] = shutdown_channel();
        start_shutdown_task(app, std::move(rx));
    }
    for (;;) ::pause();
}

TEST(ShutdownDeathTest, TheLastSenderGoneActsAsTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutdown_when_the_senders_are_gone(), ::testing::ExitedWithCode(0),
                "Shutdown signal received, exiting\\.");
}

}  // namespace
}  // namespace pellory_host
